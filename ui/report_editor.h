// The form in which the user fills in the current report: its header, its expense cards, the
// exchange rates, the totals and the notes, with the buttons that add receipts and export. It
// holds no report data: it redraws from the controller whenever the controller notifies and
// writes every edit straight into the controller's report. While the user types nothing is
// rebuilt; when the report's revision changes every field takes the report's values afresh. The
// editor scrolls itself, so its scroll position survives both.
#pragma once

#include "action_screen.h"
#include "file_dialogs.h"
#include "problem_outline.h"
#include "report_controller.h"
#include "report_printing.h"
#include "screen_actions.h"
#include "text_field.h"

#include <QPointer>
#include <QWidget>

#include <cstddef>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace cw {

class ChoiceField;
class DateField;
class ExpenseCardList;
class NotesField;
class Banner;
class SwitchingRow;

class ReportEditor : public QWidget {
    Q_OBJECT

public:
    // The form's column is at most this wide, centred in a wider editor.
    static constexpr int FormMaxWidth = 720;

    // The notices show English texts for 4 seconds at the bottom of the window (translated there).
    ReportEditor(ReportController& controller, FileDialogs& dialogs, NoticeLine notices,
                 QWidget* parent = nullptr);
    ~ReportEditor() override;

    // The commands of the editor's buttons, also bound to the window's shortcuts. Each does
    // nothing while the controller is busy.
    void addReceipts();
    void exportPdf();
    void exportCsv();
    void exportLocaleCsv();
    void exportXlsx();
    void print();
    // The print dialog; the system's unless a test answers it.
    ChoosePrinter choosePrinter;
    // The keyboard's way through a batch: marks the expense being checked as checked and goes to
    // the first field to check of the next expense not checked yet (after the last, to "Save PDF
    // report"); from outside the cards, it goes to the first expense not checked.
    void checkAndGoOn();
    // To the next or the previous expense (step +1 or -1) from the one being checked.
    void goToExpense(int step);
    // The form ends this far above the editor's bottom edge, so that what floats there (a notice)
    // covers none of its fields, totals or buttons; 0 gives the space back.
    void keepClearAtBottom(int height);
    // After the report was replaced (Sample, New, opened, duplicated): the form from its top,
    // with the focus in its first field.
    void startAtTop();
    // The report's first empty field, else its first one: where typing starts in a new window.
    void focusFirstEmptyField();
    // The PDF, the CSV and the receipt pictures in one zip file, for sending the report on.
    void exportBundle();
    // Every number field the user left while typing takes the stored form of its number, and a
    // date typed but not yet taken is taken, so a save or an export reads what the user meant.
    void finishNumbers();

    QScrollArea* scrollArea() const { return scroll_; }
    ExpenseCardList* cards() const { return cards_; }

private:
    void redraw();
    // Every field and card takes the report's values: the report was replaced or reshaped.
    void refreshFields();
    // One rate field per foreign currency; true when fields were added or removed.
    bool syncRateFields();
    void syncCategoryRows();
    // Tab follows the form's reading order, whatever order its widgets were made in.
    void updateTabOrder();
    // Scrolls the card at the position into view and gives its first field to check the focus.
    void focusCard(int position);
    // The report's own text and date fields, in reading order (not the order they were made in).
    QList<QLineEdit*> headerFields() const;
    // Scrolls the control into view and gives it the focus.
    void focusInForm(QWidget* control);
    void showCheckedCount();
    // After a failed export check: scrolls to the field the problem names, outlines it and gives
    // it the keyboard focus.
    void pointAtProblem();
    // Takes what was typed, starts the export and points at the problem its check found.
    using ExportAction = QCoro::Task<void> (*)(ReportController&, FileDialogs&, ActionScreen);
    void startExport(ExportAction action);
    // Scrolls to a position an undo gave back, now or as soon as the content is that tall.
    void scrollBackTo(int position);
    // This editor as the actions it starts see it: their notices are dropped once it is gone.
    ActionScreen actionScreen();
    // The same for an export: its notice says what it warns of in the report as it is now.
    ActionScreen exportScreen();

    TextField* boundField(const QString& label, int maxLength, std::string Report::*member,
                          TextField::Kind kind = TextField::Kind::Text);
    DateField* boundDate(const QString& label, std::string Report::*member);

    ReportController& controller_;
    FileDialogs& dialogs_;
    NoticeLine notices_;
    int listener_ = 0;
    int shownRevision_ = -1;
    std::optional<int> scrollTarget_;
    // Whether the controller was busy at the last redraw, and how many lines the report had when
    // it became busy: a receipt batch adds lines, an export none.
    bool wasBusy_ = false;
    std::size_t linesBeforeBusy_ = 0;

    QScrollArea* scroll_;
    QLabel* status_;
    QWidget* clearAtBottom_ = nullptr;
    std::vector<std::pair<TextField*, std::string Report::*>> textFields_;
    std::vector<std::pair<DateField*, std::string Report::*>> dateFields_;
    ChoiceField* reportCurrency_ = nullptr;

    QLabel* expensesTitle_ = nullptr;
    QLabel* checkedCount_ = nullptr;
    QWidget* progressBlock_ = nullptr;
    QLabel* progressLine_ = nullptr;
    QPushButton* stopReading_ = nullptr;
    QPushButton* addReceipts_ = nullptr;
    QPushButton* typeOneIn_ = nullptr;
    ExpenseCardList* cards_ = nullptr;

    QFrame* ratesSection_ = nullptr;
    QVBoxLayout* ratesLayout_ = nullptr;
    std::map<std::string, TextField*> rateFields_;  // by currency code, so sorted

    TextField* advance_ = nullptr;
    Banner* missingRates_ = nullptr;
    QVBoxLayout* categoryLayout_ = nullptr;
    std::vector<std::pair<QLabel*, QLabel*>> categoryRows_;
    QLabel* balanceLabel_ = nullptr;
    QLabel* balanceAmount_ = nullptr;
    QLabel* rateMissing_ = nullptr;
    NotesField* notes_ = nullptr;

    Banner* problem_ = nullptr;
    ProblemOutline outline_;
    QPushButton* savePdf_ = nullptr;
    QPushButton* saveCsv_ = nullptr;
    QPushButton* saveLocaleCsv_ = nullptr;
    QPushButton* saveXlsx_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* saveBundle_ = nullptr;
};

}  // namespace cw
