// Form lista of the print-queue server orrine: every five seconds it counts the request queues
// c:\wexlys\no01.DAT..no10.DAT, serves one waiting queue in turn (its record 1 names a record
// pair and up to fifteen tickets), prints the tickets and deletes the queue file. It runs while
// its marker c:\wexlys\no11.DAT holds a record.
#pragma once
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"
#include "platform/print/canvas.h"

class lista : public forms::Form {
 public:
  lista();

  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 14};   // ticket list line numbers
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 22};   // queues, counts, switches
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 14};   // record numbers of the ticket
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 1};
  forms::Timer Timer1{this, "Timer1"};

  int16_t QueueCount = 10;
  std::string QueueFlags = std::string(10, ' ');
  int16_t QueuePointer = 0;
  double LastCycleTime = 0;
  int16_t Paused = 0;
  int16_t SingleTicketMode = 0;
  int32_t SavedLeft = 0, SavedTop = 0;

  // Print state of one request.
  int32_t TicketOffsetY = 0;
  int32_t PageNumber = 0;
  int32_t PageOffsetY = 0;

  void Form_Load();
  void Timer1_Timer();
  void Command1_Click(int index);
  void Label2_Click(int index);
  void GETPUT(int16_t& mode, int16_t& unused);
  void printt(int16_t queue);
  void PRINT5(int16_t mod102, int16_t jauw);

  // The printer the tickets go to.
  virtual print::Canvas& Printer();

 private:
  void EndAction();
  void ClearQueues(int last);
  // Prints one item of a ticket: placed at (x, y) of the ticket, or at the current position.
  void Item(int32_t x, int32_t y, int32_t size, int colour, const std::string& s);
  int lines_ = 0;
};
