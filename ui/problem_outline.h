// The outline in the error colour around the controls a failed export check points at. It goes
// when the value behind them changes, when the report is reshaped (its fields then show other
// lines) or when the next check runs.
#pragma once

#include "report_check.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

namespace cw {

class ProblemOutline {
public:
    // Outlines the controls showing the problem at `place` of the report at `revision`.
    void show(const QList<QWidget*>& controls, const Report& report, const ProblemPlace& place, int revision);
    // On every redraw: the outline goes once its value was edited or the revision changed.
    void follow(const Report& report, int revision);
    void clear();

    bool shown() const { return !controls_.isEmpty(); }

private:
    QList<QPointer<QWidget>> controls_;
    std::optional<ProblemPlace> place_;
    std::string value_;
    int revision_ = 0;
};

}  // namespace cw
