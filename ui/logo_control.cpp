#include "logo_control.h"

#include "action_button.h"
#include "app_log.h"
#include "flow_layout.h"
#include "logo.h"
#include "string_table.h"
#include "text_key.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cw {
namespace {

const std::vector<std::string> LogoExtensions{"png", "jpg", "jpeg", "webp"};

}  // namespace

LogoControl::LogoControl(ReportController& controller, FileDialogs& dialogs,
                         std::function<void(const QString&)> showNotice, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      dialogs_(dialogs),
      showNotice_(std::move(showNotice)),
      add_(new ActionButton(ActionButton::Kind::Outlined, textKey("Add logo"), "image")),
      remove_(new ActionButton(ActionButton::Kind::Outlined, textKey("Remove logo"), "delete")),
      hint_(new QLabel(translate("PNG, JPG or WebP, up to 150 KB"))) {
    hint_->setObjectName("hint");
    hint_->setAccessibleName(hint_->text());

    // The buttons stay enabled while receipts are read or an export runs: a logo is prepared
    // beside them and changes only the logo.
    connect(add_, &QPushButton::clicked, this, [this] { pickLogo(); });
    connect(remove_, &QPushButton::clicked, this, [this] { controller_.removeLogo(); });

    auto* row = new FlowLayout(this);
    row->addWidget(add_);
    row->addWidget(remove_);
    row->addWidget(hint_);

    listener_ = controller_.addListener([this] { redraw(); });
    redraw();
}

LogoControl::~LogoControl() { controller_.removeListener(listener_); }

void LogoControl::redraw() {
    const bool hasLogo = !controller_.report.logo.empty();
    add_->setText(translate(hasLogo ? "Replace logo" : "Add logo"));
    add_->setAccessibleName(add_->text());
    remove_->setVisible(hasLogo);
}

QCoro::Task<void> LogoControl::pickLogo() {
    // The control may be gone when an awaited step returns (the window is rebuilt for another
    // language); what the steps need is held here, and the control is asked for only through
    // the guard.
    const QPointer<LogoControl> self(this);
    ReportController& controller = controller_;
    const auto showNotice = showNotice_;
    const auto stillShown = [&self] { return self && self->isVisible(); };

    std::vector<PickedFile> picked;
    QByteArray bytes;
    try {
        auto opening = dialogs_.open(false, LogoExtensions);
        picked = co_await std::move(opening);
        if (picked.empty()) co_return;
        if (picked.front().size && *picked.front().size > MaxLogoFileBytes) {
            if (stillShown()) showNotice(translate(LogoTooLargeMessage));
            co_return;
        }
        auto reading = picked.front().read();
        bytes = co_await std::move(reading);
    } catch (const FileDialogError& error) {
        // The chosen file could not be read: nothing changes, as with receipts.
        qCWarning(appLog) << "no logo set:" << error.what();
        co_return;
    }
    std::optional<std::string> refusal;
    try {
        auto setting = controller.setLogo(std::move(bytes));
        refusal = co_await std::move(setting);
    } catch (const std::exception& error) {
        // Not the picture's fault (the worker ran out of memory, say): the logo stays as it was.
        qCWarning(appLog) << "no logo set:" << causeOf(error);
        co_return;
    }
    if (refusal && stillShown()) showNotice(QString::fromStdString(*refusal));
}

}  // namespace cw
