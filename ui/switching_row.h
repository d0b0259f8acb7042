// A row of widgets that stands side by side or stacks them, deciding again on every resize.
#pragma once

#include <QList>
#include <QWidget>

class QBoxLayout;

namespace cw {

class SwitchingRow : public QWidget {
    Q_OBJECT

public:
    enum class Rule {
        WideColumn,  // side by side with equal shares while the column holding them is wide
        Fits,        // side by side at their natural widths while they fit, else stacked
    };

    SwitchingRow(Rule rule, const QList<QWidget*>& items, QWidget* parent = nullptr);

    bool isSideBySide() const;
    // Decides again; the editor calls it when the window's width changes without its own.
    void arrange();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Rule rule_;
    QList<QWidget*> items_;
    QBoxLayout* layout_;
};

}  // namespace cw
