#include "report_editor.h"

#include "add_receipts.h"
#include "export_delivery.h"
#include "string_table.h"
#include "text_field.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace cw {
namespace {

QGroupBox* section(const QString& title) {
    auto* box = new QGroupBox(translate(title));
    box->setObjectName("section");
    return box;
}

}  // namespace

ReportEditor::ReportEditor(ReportController& controller, FileDialogs& dialogs, ShowNotice showNotice,
                           QWidget* parent)
    : QWidget(parent), controller_(controller), dialogs_(dialogs), showNotice_(std::move(showNotice)),
      status_(new QLabel) {
    auto* title = new QLabel(translate("Expense reports from receipt photos"));
    title->setObjectName("editorTitle");
    title->setWordWrap(true);
    status_->setObjectName("statusLine");
    status_->setWordWrap(true);

    auto* report = section("Report");
    auto* pairs = new QGridLayout(report);
    pairs->setHorizontalSpacing(12);
    pairs->addWidget(boundField("Report number", int(ReportNumberLimit), &Report::reportNumber), 0, 0);
    pairs->addWidget(boundField("Employee", int(NameLimit), &Report::employee), 0, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(status_);
    layout->addWidget(report);
    layout->addStretch();

    listener_ = controller_.addListener([this] { redraw(); });
    redraw();
}

ReportEditor::~ReportEditor() { controller_.removeListener(listener_); }

void ReportEditor::addReceipts() {
    if (controller_.busy) return;
    addReceiptsAction(controller_, dialogs_, actionScreenFor(this, showNotice_));
}

void ReportEditor::exportPdf() { cw::exportPdf(controller_, dialogs_, actionScreenFor(this, showNotice_)); }

void ReportEditor::exportCsv() {
    if (controller_.busy) return;  // its button is disabled meanwhile
    cw::exportCsv(controller_, dialogs_, actionScreenFor(this, showNotice_));
}

TextField* ReportEditor::boundField(const QString& label, int maxLength, std::string Report::*member) {
    auto* field = new TextField(label, maxLength);
    field->onEdited = [this, member](const std::string& text) {
        controller_.report.*member = text;
        controller_.scheduleSave();
    };
    fields_.emplace_back(field, member);
    return field;
}

void ReportEditor::redraw() {
    const auto& status = controller_.statusText;
    status_->setText(status.empty() ? QStringLiteral("Receipts are read on this device. The report is saved here as you type.")
                                    : translate(QString::fromStdString(status)));
    // Typing changes only the text; a new revision means the report was replaced or reshaped,
    // so every field takes its value afresh.
    if (controller_.revision == shownRevision_) return;
    shownRevision_ = controller_.revision;
    for (const auto& [field, member] : fields_) field->setValue(controller_.report.*member);
}

}  // namespace cw
