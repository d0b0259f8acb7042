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
    // The notices show English texts for 4 seconds at the bottom of the window (translated there).
    ReportEditor(ReportController& controller, FileDialogs& dialogs, NoticeLine notices,
                 QWidget* parent = nullptr);
    ~ReportEditor() override;

    // The commands of the editor's buttons, also bound to the window's shortcuts. Each does
    // nothing while the controller is busy.
    void addReceipts();
    void exportPdf();
    void exportCsv();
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
    // Scrolls the card at the position into view and gives its first control the keyboard focus.
    void focusCard(int position);
    // After a failed export check: scrolls to the field the problem names, outlines it and gives
    // it the keyboard focus.
    void pointAtProblem();
    // Scrolls to a position an undo gave back, now or as soon as the content is that tall.
    void scrollBackTo(int position);
    // This editor as the actions it starts see it: their notices are dropped once it is gone.
    ActionScreen actionScreen();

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
    std::vector<std::pair<TextField*, std::string Report::*>> textFields_;
    std::vector<std::pair<DateField*, std::string Report::*>> dateFields_;
    ChoiceField* reportCurrency_ = nullptr;

    QLabel* expensesTitle_ = nullptr;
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
    QPushButton* saveBundle_ = nullptr;
};

}  // namespace cw
