// The top bar's Update button: it asks once per run whether the download server offers a newer
// version, takes no space until the answer names one, and then opens a dialog that offers to
// download the new version in the browser.
#pragma once

#include <QPushButton>
#include <QString>

class QDialog;

namespace cw {

class PluginRegistry;

class UpdateButton : public QPushButton {
    Q_OBJECT

public:
    // Starts the check of `slug` on `base` (a button built again later in the run shows the answer
    // at once, without asking again). The registry's URL opener opens the download; it outlives
    // the button.
    UpdateButton(const PluginRegistry& plugins, QString slug, QString base, QWidget* parent = nullptr);

    // The newer version named by the server: the button is shown.
    void showVersion(const QString& version);
    // The dialog "Update available", opened over the window.
    QDialog* openDialog();

private:
    const PluginRegistry& plugins_;
    QString slug_;
    QString base_;
    QString version_;
};

}  // namespace cw
