#pragma once
#include <QtGlobal>

// What long work tells the user while it runs, and whether the user gave it up. The
// work calls Step often; the window answers by painting, by showing its progress
// dialog once the work has lasted a while, and by hearing "取消" there.
class WorkProgress {
 public:
  enum class Stage {
    Reading,    // a file is read (its length in steps unknown)
    Inserting,  // rows go into the database, one step each
    Writing,    // a list is written to a file, in steps of a few thousand rows
  };
  virtual ~WorkProgress() = default;
  // A new stage with its number of steps (0: not known beforehand).
  virtual void Begin(Stage stage, qint64 total) = 0;
  // Steps done so far in the current stage.
  virtual void Step(qint64 done) = 0;
  // Whether the user has given the work up; stays true once it is.
  virtual bool Cancelled() = 0;
  // Whether the user's clicks and keys may run while the work waits for its child or
  // thread: only while a modal dialog shows, which keeps them from every other window.
  virtual bool TakesInput() { return false; }
  // The work is about to make its result final (the file gets its name): the clicks
  // and keys already given are heard, then the dialog goes, so that a "取消" is either
  // taken before that point or cannot be given at all. True when the work was given up.
  virtual bool CancelledBeforeCommit() { return Cancelled(); }
  // The work is over: the dialog goes before its summary shows.
  virtual void Finish() {}
};

// Work nobody watches: it runs to its end.
class NoProgress : public WorkProgress {
 public:
  void Begin(Stage, qint64) override {}
  void Step(qint64) override {}
  bool Cancelled() override { return false; }
};
