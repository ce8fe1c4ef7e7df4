/*
 * Holds the program-wide records: the entry library, the story writer, the per-patient clipboard
 * histories, and the Ask sessions with their answer source. It also holds a guard that makes line
 * edits paste what the clipboard histories' pasteboard reads.
 */
#include "mainwindow/ProgramRecords.h"

#include "ask/AnswerStreamSource.h"
#include "ask/AskSessions.h"
#include "ask/HealthStoryWriter.h"
#include "clipboard/ClipboardHistories.h"
#include "clipboard/Pasteboard.h"
#include "records/MedbitLibrary.h"
#include "widgets/LineEditPasteGuard.h"

// The default form passes default-constructed seams to the full constructor.
ProgramRecords::ProgramRecords() : ProgramRecords(ClipboardSeams{}) {}

// m_lineEditPastes reads m_clipboards, which the header declares before it, so the histories exist
// when the guard is made.
ProgramRecords::ProgramRecords(const ClipboardSeams &clipboardSeams)
    : m_medbits(std::make_unique<MedbitLibrary>()), m_healthStoryWriter(std::make_unique<HealthStoryWriter>()),
      m_clipboards(std::make_unique<ClipboardHistories>(clipboardSeams)),
      m_askSessions(std::make_unique<AskSessions>(std::make_shared<AnswerStreamSource>())),
      m_lineEditPastes(std::make_unique<LineEditPasteGuard>(Pasteboard::pastedTextOf(m_clipboards->pasteboard())))
{
}

// Defaulted here, where the held types are complete, because a unique_ptr cannot destroy a type
// known only by its forward declaration.
ProgramRecords::~ProgramRecords() = default;
