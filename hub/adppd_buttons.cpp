// adppd: the button bar. Save, metering, single job, tare and goods weight from the balance,
// the print, master-data and colour-library forms, hold markers, the real recipe and the end.
#include "hub/adppd.h"
#include "hub/adppd_services.h"
#include "hub/adppd_util.h"
#include "hub/adppdat.h"
#include "platform/text/text.h"

using namespace adppd_util;

// Carries out the action of the clicked button, working on the shared CurrentJob, the hub globals
// and the screen's captions rather than on data of its own. A save reads the row's order, writes
// the recipe and then writes the order, so the order names a version only once that version is
// stored. Both metering buttons and the single send end in pvesk, which learns from MeterButton
// and SecondMeterTarget which rows to run. The balance buttons wait for a settled state before
// they take a reading. After a save or a single send, the selection moves on only if the write did
// not fail.
void adppd::Command1_Click(int index) {
  adppdat::State& st = adppdat::G();
  hollck::Globals& g = hollck::G();
  records::JobRecord& job = st.CurrentJob;
  switch (index) {
    case 0: {
      g.ClosingStateValue = 999;
      linep::ClosingStateFile(2, 2);
      // Page and group go into one number with the group as its last digit: page 2, group 3 gives
      // (2 + 10) * 10 + 3 = 123.
      g.ClosingStateValue = static_cast<float>((CurrentPage + 10) * 10 + CurrentGroup);
      linep::ClosingStateFile(2, 3);
      int16_t m = 0, n = 0;
      GETAD24X(m, n);
      ppzz(0);
      forms::EndProgram(0);
    }
    case 1: {
      const std::string code = text::Trim(Text1[1].Text());
      if (code.empty()) return;
      if (g.DispenseBlocked == -9999) return;
      // A caption other than 0 leads to the save below, while 0 leads to the branch that hands the
      // lines to the mailbox. SaveWithoutCodelessLines can still call the save off before this
      // case has written anything.
      if (Val(Label1[23].Caption()) != 0 && !SaveWithoutCodelessLines()) return;
      if (Val(Label1[23].Caption()) != 0) {
        // Curves and colours are filed under CurrentRow, so this must run before the row is moved
        // on further down.
        rrpprrr(2);
        CurrentOrderRecord = RowNumber(CurrentPage, CurrentGroup, CurrentRow);
        int16_t slot = static_cast<int16_t>(CurrentOrderRecord), matches = 0;
        // With a page caption of A, group 0 and row 4 this gives A105. The code in front of it is
        // padded to 30, which puts the position at a fixed column.
        std::string pos = text::Trim(Label2[CurrentPage].Caption()) + std::to_string(CurrentGroup + 1) +
                          text::Format(CurrentRow + 1, "00");
        adppdat::JobNameIndexFile(1, slot, text::PadRight(code, 30) + pos, SaveRecord, matches);
        for (int i = 0; i <= 47; ++i) Label19[i].SetBackColor(8);
        job.SetVersion(text::Format(SaveVersion, "0"));
        for (int n = 1; n <= 15; ++n) {
          job.SetUnitFlag(n, text::Left(Label9[n - 1].Caption(), 1));
          job.SetKindFlag(n, text::Left(Label10[n - 1].Caption(), 1));
          // A line without a positive amount loses its code. Dispatch then skips it, because it
          // sends only lines that have both.
          if (!(Val(job.Amount(n)) > 0)) job.SetComponentCode(n, "");
        }
        job.SetTechnician(text::Trim(Text1[0].Text()));
        job.SetPath(text::Trim(Text1[38].Text()));
        job.SetStatus(Val(Label1[16].Caption()) > 0 && AutoWeighSetting >= 0 ? "0000000" : "-99999");
        job.SetSaveStamp(text::StampCompact(text::Now()));
        // The row's own slot order: another procedure may have left another row's in the buffer.
        adppdat::SlotOrderFile(1, CurrentOrderRecord);
        std::string order = st.CurrentSlotOrder.Order();
        // Kept for the way back: SlotOrderDigits works on order in place, and after a failed write
        // this text returns to the buffer and the file.
        const std::string before = order;
        int16_t r = 0;
        adppdat::SlotOrderDigits(SaveVersion, order, r);
        st.CurrentSlotOrder.SetOrder(order);
        // A save that did not reach the store leaves the row as it was and says so. The recipe
        // is on the disk before the order that names it the newest: a power cut between the
        // two leaves the row showing the recipe it showed, never a version not yet written.
        st.LastWriteResult = 0;
        adppdat::LocalJobFile(2, SaveRecord, 1);
        if (st.LastWriteResult == 0) adppdat::SlotOrderFile(2, CurrentOrderRecord);
        if (st.LastWriteResult != 0) {
          // Cleared before and after the restoring write, so that no failure from this save is
          // left for a later caller to find.
          st.LastWriteResult = 0;
          st.CurrentSlotOrder.SetOrder(before);
          adppdat::SlotOrderFile(2, CurrentOrderRecord);
          st.LastWriteResult = 0;
          forms::MsgBox(CatalogueText(kSaveFailedText, "save failed"), forms::vbOKOnly | forms::vbExclamation);
          return;
        }
        const float goods = Val(job.GoodsWeight()), total = Val(job.TotalBath());
        const std::string jc = text::Trim(job.JobCode());
        Label5[CurrentRow].SetCaption(jc);
        Label6[CurrentRow].SetCaption(text::Trim(job.Material()));
        Label22[CurrentRow].SetCaption(goods > 0 && !jc.empty() ? text::Format(goods, "#0.0#") : "");
        Label23[CurrentRow].SetCaption(total > 0 && !jc.empty() ? text::Format(total, "##0.0") : "");
        int16_t m = 4, n = 0;
        GETAD24X(m, n);
        Label7[CurrentRow].SetCaption("0");
        Label7[CurrentRow].SetBackColor(7);
        if (CurrentRow < 23) ++CurrentRow;
        Label4_Click(CurrentRow);
        Focus(Text1[1]);
      } else {
        Command1[1].SetEnabled(false);
        g.RoundPick = -9;
        for (int k = 1; k <= 15; ++k) {
          ccm::G().ExchangeBuffer.MailboxText =
              text::PadRight(text::PadRight(text::Trim(Text1[2 * k + 6].Text()), 12) + text::Trim(Text1[2 * k + 7].Text()), 20);
          int16_t rec = static_cast<int16_t>(23 + k);
          ccm::MailboxFile(1, rec);
        }
        Label1_Click(0);
      }
      return;
    }
    case 2:
    case 15: {
      // pvesk picks its rows by this: with 2 it clicks through the current group and passes over
      // held rows, otherwise it calls Label27_Click for each row.
      MeterButton = static_cast<int16_t>(index);
      SecondMeterTarget = 0;
      if (index == 15) {
        std::string letter = text::UCase(text::Trim(Text1[42].Text()));
        std::string number = text::Trim(Text1[43].Text());
        if (letter.empty() || number.empty()) return;
        int page = text::Asc(letter) - 'A';
        if (page < 0 || page > 23) { Text1[42].SetText(""); return; }
        int group = text::CInt(text::Val(number) - 1);
        if (group >= 8 || group < 0) { Text1[43].SetText(""); return; }
        // Counts the positions before the chosen group: B and 3 give 192 * 1 + 24 * 2 = 240. pvesk
        // adds 1 + row, so a fixed-slot queue gets records 241 to 264. The limits above keep the
        // highest record at 4608.
        SecondMeterTarget = 192 * page + 24 * group;
      }
      int16_t result = 0;
      pvesk(0, result);
      return;
    }
    case 3: {
      // The single send sends only what a save would take: a job code, no line short of stock,
      // nothing red (an unknown code, a bath above the cup, too little water).
      if (!SendCheckPasses()) {
        forms::MsgBox(CatalogueText(kSingleSendRefusedText, "not sent"), forms::vbOKOnly | forms::vbExclamation);
        return;
      }
      int16_t result = 0;
      pvesk(1, result);
      // After a failure the same row stays selected, so it can be corrected and sent again.
      if (result != adppdat::kFail) {
        if (CurrentRow < 23) ++CurrentRow;
        Label4_Click(CurrentRow);
        Focus(Text1[1]);
      }
      return;
    }
    case 4:
      g.TechnicianName = text::Trim(Text1[0].Text());
      Services().ADPPE(*this);
      return;
    case 5:
      movppp();
      return;
    case 6:
    case 7:
    case 14: {
      if (index == 14) {
        g.PrintAndCloseFlag = 1;
        Command1[14].SetEnabled(false);
      }
      g.PrintRequest = std::string(100, ' ');
      g.PrintRequest.replace(80, 10, text::PadRight(text::Trim(Text1[0].Text()), 10));
      g.PrintRowRecords.fill(0);
      // Button 7 leaves the row list at zeros. For the others, a row not marked 0 also keeps
      // record 0.
      if (index != 7) {
        for (int row = 0; row <= 23; ++row) {
          if (text::Trim(Label7[row].Caption()) != "0") continue;
          int32_t rec = RowNumber(CurrentPage, CurrentGroup, row);
          adppdat::SlotOrderFile(1, rec);
          std::string order = st.CurrentSlotOrder.Order();
          adppdat::SlotOrderDigits(-2, order, LoadVersion);
          // A row whose order is nine zeros is left out. Otherwise the version is added to the
          // row's base, so version 3 is base + 3. LoadVersion is a member and keeps the last value
          // read here after the loop.
          if (order.substr(0, 9) != "000000000")
            g.PrintRowRecords[static_cast<size_t>(row)] = StoreBase(CurrentPage, CurrentGroup, row) + LoadVersion;
        }
      }
      Services().Listp(*this);
      return;
    }
    case 8:
      Services().vesk00(*this);
      return;
    case 9: {
      Command1[9].SetEnabled(false);
      Command1[13].SetEnabled(false);
      // State 12 counts as not yet settled. If it lasts until the limit, the old tare stays in
      // force.
      bool stable = forms::WaitUntil([&] { return hollck::G().HubBalanceState != 12; }, 3000);
      if (stable) {
        g.HubBalanceTare = g.HubBalanceReading;
        Command1[9].SetEnabled(true);
      } else {
        Command1[9].SetEnabled(true);
        Command1[13].SetEnabled(true);
      }
      return;
    }
    case 10:
      print01(1);
      return;
    case 12:
      print01(2);
      return;
    case 11: {
      for (int k = 1; k <= 15; ++k) {
        // The weighed amount has to be copied before the next line resets it. The recipe then
        // holds what was really dosed, and the write below replaces the planned amounts in the
        // loaded record.
        job.SetAmount(k, job.ActualAmount(k));
        job.SetActualAmount(k, "0000.00000");
      }
      adppdat::LocalJobFile(2, LoadRecord, 1);
      PRINTS1();
      return;
    }
    case 13: {
      Command1[13].SetEnabled(false);
      Command1[9].SetEnabled(false);
      bool stable = forms::WaitUntil([&] { return hollck::G().HubBalanceState != 12; }, 8000);
      if (!stable) {
        Command1[13].SetEnabled(true);
        Command1[9].SetEnabled(true);
        return;
      }
      Text1[5].SetText(Label12[8].Caption());
      job.SetGoodsWeight(AmountOf(Text1[5].Text()));
      // The bath is box 4 times the goods weight: 10 and 5.25 give 52.5. Box 5 must already hold
      // the new weight.
      Text1[6].SetText(text::Format(Val(Text1[4].Text()) * Val(Text1[5].Text()), "#0.0##"));
      job.SetTotalBath(AmountOf(Text1[6].Text()));
      PRINTS1();
      Focus(Text1[7]);
      Command1[13].SetEnabled(true);
      forms::DoEvents();
      Command1[9].SetEnabled(true);
      forms::DoEvents();
      return;
    }
    case 16: {
      int16_t m = 0, n = 0;
      GETAD24X(m, n);
      return;
    }
    case 17:
      g.WeighResult = Val(Label1[16].Caption());
      // At 0.5 or less nothing is weighed and the result goes back to 0, so no small remainder
      // stays in the global.
      if (g.WeighResult > 0.5f) Services().twwat(*this, true);
      else g.WeighResult = 0;
      return;
    default:
      return;
  }
}
