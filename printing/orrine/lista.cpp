/*
 * Polls the numbered request queues from a timer and prints at most one waiting request per cycle.
 * Form_Load restores the window position, loads the layout and writes the marker file;
 * Timer1_Timer then counts requests, picks the next queue in rotation and hands it to printt. For
 * each ticket printt loads the record pair, PRINT5 lays it out and Item puts out the text.
 * Requests, records and settings travel through the shared buffers of listb::G(), so each must be
 * used before the next read replaces it.
 */
#include "printing/orrine/lista.h"

#include <algorithm>
#include <cmath>

#include "printing/orrine/listb.h"
#include "platform/files/files.h"
#include "platform/print/print.h"
#include "platform/text/text.h"

namespace {

int16_t Count(int queue, int16_t& failed) {
  int16_t mode = 0, record = 0, q = static_cast<int16_t>(queue);
  listb::PrintQueueFile(mode, record, q, failed);
  return record;
}

// Writes (mode 2) or deletes (mode 3) and drops the failed flag. A write stores whatever the
// shared ticket buffer holds at that moment, so fill the buffer first.
void QueueOp(int16_t mode, int16_t record, int queue) {
  int16_t q = static_cast<int16_t>(queue), failed = 0;
  listb::PrintQueueFile(mode, record, q, failed);
}

bool ReadRequest(int queue) {
  int16_t mode = 1, record = 1, q = static_cast<int16_t>(queue), failed = 0;
  listb::PrintQueueFile(mode, record, q, failed);
  return failed == 0;
}

}  // namespace

lista::lista() : Form("lista") {
  SetCaption("List");
  SetSize(2700, 4500);
  for (int i = 0; i < 15; ++i) {
    Label1[i].Move(0, 240 * i, 360, 240);
    Label1[i].SetCaption(std::to_string(i + 1));
    Label3[i].Move(360, 240 * i, 720, 240);
  }
  // Label2[0..9] carry the queue numbers and Label2[10..19] the waiting counts, so queue q has its
  // count at 9 + q.
  for (int i = 0; i < 10; ++i) {
    Label2[i].Move(1080, 600 + 240 * i, 480, 240);
    Label2[i].SetCaption(std::to_string(i + 1));
    Label2[i].SetBackColor(7);
    Label2[10 + i].Move(1560, 600 + 240 * i, 480, 240);
  }
  Label2[20].Move(1080, 0, 975, 495);
  Label2[20].SetBackColor(7);
  Label2[21].Move(1080, 3120, 1440, 240);
  Label2[22].Move(0, 3600, 1080, 330);
  Label2[22].SetCaption("Pause");
  Label2[22].SetBackColor(0);
  Label2[22].SetForeColor(15);
  Command1[1].Move(1080, 3600, 360, 330);
  Command1[1].SetCaption("D");
  Command1[0].Move(1440, 3600, 720, 330);
  Command1[0].SetCaption("End");
  OnLoad([this] { Form_Load(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
}

print::Canvas& lista::Printer() { return print::Printer(); }

void lista::Form_Load() {
  int16_t mode = 0, unused = 0;
  GETPUT(mode, unused);
  for (int i = 0; i < 15; ++i) Label3[i].SetCaption("-");
  listb::LoadTicketLayout();
  {
    int16_t m = 1, record = 50, file = 80;
    listb::G().Setting = records::NumberedSettingRecord{};
    listb::NumberedSettingFile(m, record, file);
    SingleTicketMode = static_cast<int16_t>(text::CLng(text::Val(text::Left(listb::G().Setting.Text20(), 3))));
  }
  Label2[22].SetForeColor(SingleTicketMode == 111 ? 11 : 15);
  Timer1.SetInterval(1);
  QueueCount = 10;
  // The folder must exist before the marker is written, because a timer cycle that finds no record
  // in the marker ends the program.
  files::MkDir(listb::kQueueFolder);
  QueueOp(2, 1, listb::kMarkerQueue);
}

// Mode 0 restores the window position, another mode stores it if the window has moved. Left and
// top take five digits each, so left 1200 and top 300 are kept as 0120000300 followed by ten
// blanks.
void lista::GETPUT(int16_t& mode, int16_t&) {
  int16_t record = 7, file = 77;
  if (mode == 0) {
    int16_t m = 1;
    listb::G().Setting = records::NumberedSettingRecord{};
    listb::NumberedSettingFile(m, record, file);
    const std::string s = listb::G().Setting.Text20();
    if (text::Trim(text::Left(s, 10)).empty()) {
      // No position saved yet (a fresh root): the middle of the screen, not its corner.
      SavedLeft = std::max(0, (forms::ScreenWidth() - Width()) / 2);
      SavedTop = std::max(0, (forms::ScreenHeight() - Height()) / 2);
      Move(SavedLeft, SavedTop);
      return;
    }
    SavedLeft = std::max<int32_t>(text::CLng(text::Val(text::Mid(s, 1, 5))), 0);
    SavedTop = std::max<int32_t>(text::CLng(text::Val(text::Mid(s, 6, 5))), 0);
    SavedLeft = std::min<int32_t>(SavedLeft, forms::ScreenWidth() - 3800);
    SavedTop = std::min<int32_t>(SavedTop, forms::ScreenHeight() - 2200);
    Move(SavedLeft, SavedTop);
    return;
  }
  if (Left() == SavedLeft && Top() == SavedTop) return;
  listb::G().Setting.SetText20(text::Format(Left(), "00000") + text::Format(Top(), "00000") + std::string(10, ' '));
  int16_t m = 2;
  listb::NumberedSettingFile(m, record, file);
}

// The timer ticks far more often than work is done: until five seconds have passed since the last
// cycle began, a tick only lets pending events run.
void lista::Timer1_Timer() {
  forms::DoEvents();
  if (text::ElapsedSince(LastCycleTime) < 5) return;
  int16_t failed = 0;
  if (Count(listb::kMarkerQueue, failed) <= 0) EndAction();
  LastCycleTime = text::Timer();
  QueueFlags = std::string(10, ' ');
  bool anyWaiting = false;
  auto& ticket = listb::G().Ticket;
  for (int q = 1; q <= QueueCount; ++q) {
    int waiting = 0;
    if (Count(q, failed) > 0 && ReadRequest(q)) {
      for (int i = 1; i <= 15; ++i) {
        if (ticket.Number(i) > 0) {
          ++waiting;
          QueueFlags[q - 1] = '1';
          anyWaiting = true;
        }
      }
    }
    Label2[9 + q].SetCaption(text::Format(waiting, "##"));
  }
  // The pause is tested after the scan, so the marker check and the counts go on while printing is
  // held.
  if (Paused == 1) {
    Label2[20].SetBackColor(14);
    return;
  }
  if (anyWaiting) {
    for (int tries = 0; tries < 11; ++tries) {
      // Steps on before testing, so the search starts after the queue served last. With the
      // pointer at 3 and requests in 2 and 5, this cycle serves 5 and the next goes on from 6
      // round to 2.
      QueuePointer = static_cast<int16_t>(QueuePointer + 1);
      if (QueuePointer > QueueCount) QueuePointer = 1;
      if (QueueFlags[QueuePointer - 1] != '1') continue;
      failed = 0;
      if (Count(QueuePointer, failed) <= 0 || failed != 0) continue;
      // The scan above used the same ticket buffer for the other queues, so the chosen request has
      // to be read again.
      if (!ReadRequest(QueuePointer)) continue;
      const std::string name = ticket.RawName();
      if (listb::PairNameAllowed(name)) {
        printt(QueuePointer);
        // printt has zeroed the printed numbers; storing them before the deletion keeps a file
        // that could not be deleted from being printed again.
        QueueOp(2, 1, QueuePointer);
      } else {
        // A name that would lead the pair's files elsewhere is refused and its request dropped.
        Label2[21].SetCaption("名稱不符");
        Label2[21].SetForeColor(12);
      }
      QueueOp(3, 0, QueuePointer);
      QueueFlags[QueuePointer - 1] = '0';
      // Single mode stops after one request, which may hold several tickets; a click on Label2[20]
      // releases the next.
      if (SingleTicketMode == 111) Paused = 1;
      break;
    }
  }
  for (int i = 0; i < 10; ++i) Label2[i].SetBackColor(7);
  if (QueuePointer >= 1) Label2[QueuePointer - 1].SetBackColor(11);
  forms::DoEvents();
}

// Writes a request without ticket numbers to queues 1 to 10, then deletes queues 1 to last.
// Passing 11 removes the marker as well, while passing 10 leaves it and the server goes on
// running.
void lista::ClearQueues(int last) {
  auto& ticket = listb::G().Ticket;
  for (int i = 1; i <= 15; ++i) ticket.SetNumber(i, 0);
  for (int q = 1; q <= 10; ++q) QueueOp(2, 1, q);
  for (int q = 1; q <= last; ++q) QueueOp(3, 0, q);
}

void lista::EndAction() {
  ClearQueues(11);
  int16_t mode = 1, unused = 0;
  GETPUT(mode, unused);
  forms::EndProgram();
}

void lista::Command1_Click(int index) {
  if (index == 1) {
    for (int i = 0; i < 15; ++i) Label3[i].SetCaption("-");
    ClearQueues(QueueCount);
  } else if (index == 0) {
    EndAction();
  }
}

void lista::Label2_Click(int index) {
  if (index == 20) {
    Paused = static_cast<int16_t>(1 - Paused);
    Label2[20].SetBackColor(Paused == 1 ? 14 : 7);
  } else if (index == 22) {
    SingleTicketMode = SingleTicketMode == 111 ? 0 : 111;
    listb::G().Setting.SetText20(SingleTicketMode == 111 ? "111" : "");
    int16_t mode = 2, record = 50, file = 80;
    listb::NumberedSettingFile(mode, record, file);
    Label2[22].SetForeColor(SingleTicketMode == 111 ? 11 : 15);
    Paused = 0;
    Label2[20].SetBackColor(7);
  }
}

// ---------------------------------------------------------------------------------------
// Tickets

void lista::printt(int16_t queue) {
  // Prints the request in the ticket buffer as one document. Each ticket starts TicketStep below
  // the one before: with a step of 2000 and three to a page, the offsets are 0, 2000 and 4000,
  // then 0 again on a new page.
  print::Canvas& p = Printer();
  p.SetScaleLeft(0);
  p.SetScaleTop(0);
  TicketOffsetY = 0;
  PageNumber = 0;
  PageOffsetY = 0;
  auto& ticket = listb::G().Ticket;
  const auto& L = listb::G().Layout;
  Label2[20].SetCaption(text::Format(queue, "#####0"));
  for (int i = 1; i <= 15; ++i) Label3[i - 1].SetCaption(text::Format(ticket.Number(i), "#####"));
  Label2[21].SetForeColor(0);
  Label2[21].SetCaption(text::FromCp950(ticket.RawName()));
  const std::string name = ticket.RawName();
  int tickets = 0;
  for (int i = 1; i <= 15; ++i) {
    int32_t n = ticket.Number(i);
    if (n > 0) {
      listb::TicketHistoryFile(1, n, name);
      PRINT5(0, L.AmountSource);
      ticket.SetNumber(i, 0);
      ++tickets;
      TicketOffsetY += L.TicketStep;
    }
    if (tickets >= L.TicketsPerPage) {
      TicketOffsetY = 0;
      tickets = 0;
      p.NewPage();
      ++PageNumber;
      PageOffsetY = L.PageStep * PageNumber;
      p.SetScaleLeft(0);
      p.SetScaleTop(0);
    }
    forms::DoEvents();
  }
  p.EndDoc();
}

// In flow mode 1 the text goes to its own coordinates: y 300 on the third ticket of the first
// page, with a step of 2000 and OffsetY 50, lands at 4350. In flow mode 2 x and y are ignored and
// the text follows the current position.
void lista::Item(int32_t x, int32_t y, int32_t size, int colour, const std::string& s) {
  print::Canvas& p = Printer();
  const auto& L = listb::G().Layout;
  p.SetFontSize(std::max<int32_t>(size, 1));
  p.SetForeColor(print::Color::Palette(colour >= 0 && colour <= 15 ? colour : 0));
  p.SetFillStyle(print::kFillTransparent);
  if (L.FlowMode == 1) {
    p.SetCurrentX(x + L.OffsetX);
    p.SetCurrentY(static_cast<double>(y) + TicketOffsetY + PageOffsetY + L.OffsetY);
  }
  p.Print(s);
  ++lines_;
}

void lista::PRINT5(int16_t, int16_t jauw) {
  const auto& L = listb::G().Layout;
  const auto& h = listb::G().History;
  const auto& amounts = listb::G().Amounts;
  lines_ = 0;
  const std::string header[8] = {"",
                                 h.JobCode(),
                                 h.Material(),
                                 h.Text20(),
                                 h.LiquorRatio(),
                                 h.TotalBath(),
                                 h.GoodsWeight(),
                                 h.Text(records::DispenseHistoryRecord::kReserved, records::DispenseHistoryRecord::kReservedW)};
  // The date at the foot takes the size of the last header item printed, or the line size when
  // none was.
  int32_t lastSize = L.LineSize;
  for (int k = 1; k <= 7; ++k) {
    std::string t = text::Trim(header[k]);
    if (L.HeaderSize[k] <= 0 || t.empty()) continue;
    Item(L.HeaderX[k], L.HeaderY[k], L.HeaderSize[k], L.HeaderColour[k], t);
    lastSize = L.HeaderSize[k];
  }
  int32_t y = L.FirstLineY;
  for (int i = 1; i <= 15; ++i) {
    float a = static_cast<float>(text::Val(h.Amount(i)));
    // The history amount decides whether a line appears, even when the ordered amount is the one
    // printed. Skipped lines leave no gap, since y has not moved.
    if (a <= 0) continue;
    std::string codeText = text::Trim(h.ComponentCode(i));
    std::string amountText = text::Format(jauw == 1 ? a : amounts.OrderedAmount(i), "###0.0###");
    std::string unit = h.Unit(i);
    std::string kind = h.Kind(i);
    std::string stock;
    if (L.StockX > 0) {
      float q = listb::LineDispenseAmount(codeText, a, static_cast<float>(text::Val(h.GoodsWeight())),
                                          static_cast<float>(text::Val(h.TotalBath())));
      stock = text::Format(q, "###0.0#");
    }
    if (L.FlowMode == 1) {
      Item(L.CodeX, y, L.LineSize, L.LineColour, codeText);
      --lines_;
      Item(L.AmountX, y, L.LineSize, L.LineColour, amountText);
      --lines_;
      Item(L.UnitX, y, L.LineSize, L.LineColour, unit);
      --lines_;
      Item(L.KindX, y, L.LineSize, L.LineColour, kind);
      --lines_;
      if (L.StockX > 0) {
        Item(L.StockX, y, L.LineSize, L.LineColour, stock);
        --lines_;
      }
      ++lines_;
    } else {
      Item(0, 0, L.LineSize, L.LineColour, codeText + "  " + amountText + "  " + unit + "  " + kind);
    }
    y += L.LineStep;
  }
  if (L.DateX > 0) {
    Item(L.DateX, y, lastSize, 0,
         h.Year() + "/" + h.Month() + "  " + h.Day() + ":" + h.Hour() + ":" + h.Minute());
  }
  // Running text is filled up with blank lines: ten items against a minimum of 12 get two more,
  // each counted by Item.
  if (L.FlowMode != 1)
    while (lines_ < L.MinLines) Item(0, 0, L.LineSize, L.LineColour, std::string(8, ' '));
}
