/*
 * Shows an Update button only once a newer version is known, then offers the download in a dialog.
 * The constructor hides the button. It then either uses an answer already known in this run or
 * starts a coroutine that asks the server and calls `showVersion` if the button still exists.
 * `showVersion` stores the version that the dialog text uses. Each click builds a new dialog, and
 * its Download button hands the URL to the registry's opener.
 */
#include "update_button.h"

#include "action_button.h"
#include "plugin_registry.h"
#include "string_table.h"
#include "text_key.h"
#include "update_check.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace cw {
namespace {

// The `QPointer` becomes null if the button is destroyed while the check is awaited, and no answer
// leaves the button hidden.
QCoro::Task<> showWhenKnown(QPointer<UpdateButton> button, QString slug, QString base) {
    auto checking = checkForUpdate(std::move(slug), std::move(base));
    const auto version = co_await std::move(checking);
    if (button && version) button->showVersion(*version);
}

QPushButton* dialogButton(const char* english, ActionButton::Kind kind) {
    return new ActionButton(kind, QString::fromUtf8(english));
}

}  // namespace

UpdateButton::UpdateButton(const PluginRegistry& plugins, QString slug, QString base, QWidget* parent)
    : QPushButton(translate("Update"), parent), plugins_(plugins), slug_(std::move(slug)), base_(std::move(base)) {
    setObjectName("updateButton");
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    hide();  // no space while the check runs or when it finds nothing
    connect(this, &QPushButton::clicked, this, &UpdateButton::openDialog);
    // The constructor does not wait for the coroutine.
    if (const auto known = knownUpdate(slug_))
        showVersion(*known);
    else
        showWhenKnown(this, slug_, base_);
}

void UpdateButton::showVersion(const QString& version) {
    version_ = version;
    show();
}

QDialog* UpdateButton::openDialog() {
    // Parented to the window and deleted when closed, so repeated clicks do not pile up dialogs.
    auto* dialog = new QDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName("updateDialog");
    dialog->setWindowTitle(translate("Update available"));
    dialog->setAccessibleName(dialog->windowTitle());
    auto* title = new QLabel(dialog->windowTitle());
    title->setObjectName("dialogTitle");
    // `{v}` and `{cur}` are filled with the offered and the running version.
    auto* body = new QLabel(translate(
        "Version {v} is ready. You are using version {cur}. Download it and install it over this one; your reports "
        "stay as they are.",
        {{QStringLiteral("v"), version_}, {QStringLiteral("cur"), runningVersion()}}));
    body->setObjectName("dialogBody");
    body->setWordWrap(true);
    auto* later = dialogButton(textKey("Later"), ActionButton::Kind::Text);
    auto* download = dialogButton(textKey("Download update"), ActionButton::Kind::Filled);
    // Enter presses Download.
    download->setDefault(true);
    connect(later, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(download, &QPushButton::clicked, dialog, [this, dialog] {
        // The dialog is accepted before the URL is opened.
        dialog->accept();
        plugins_.openUrl(downloadUrl(base_, slug_));  // a browser that cannot be opened is ignored
    });
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(later);
    actions->addWidget(download);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(title);
    layout->addWidget(body);
    layout->addLayout(actions);
    dialog->setMinimumWidth(360);
    dialog->setMaximumWidth(480);
    // `open()` shows the dialog window-modal and returns at once, so the dialog can be returned to
    // the caller.
    dialog->open();
    return dialog;
}

}  // namespace cw
