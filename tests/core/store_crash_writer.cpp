// Writes the crash drafts in a loop through a store in the folder given as its argument, and
// reports each finished write with one byte on its standard output. Killed by the crash test.
#include <unistd.h>

#include <QCoreApplication>

#include "crash_drafts.h"
#include "document_store.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    cw::DocumentStore store("claimwright", argv[1]);
    std::string drafts[cw::test::CrashDraftCount];
    for (int i = 0; i < cw::test::CrashDraftCount; ++i) drafts[i] = cw::test::crashDraft(i);
    for (int i = 0;; i = (i + 1) % cw::test::CrashDraftCount) {
        QCoro::waitFor(store.write("draft", drafts[i]));
        if (::write(STDOUT_FILENO, "w", 1) != 1) return 1;
    }
}
