// The pages of a printout on their way out: packed by helper threads while
// the next pages are made, and written in their order by one more thread,
// so that the thread making them does nothing else. Few pages are on their
// way at a time, however long the printout.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TPdfWriter;

class TPdfPages {
 public:
  // Each page is a child of the page tree parent, with the resources
  // object resources and the media box box ("[0 0 595 842]").
  TPdfPages(TPdfWriter& writer, int parent, int resources, std::string box);
  // Stops the threads; pages not yet written are dropped.
  ~TPdfPages();
  TPdfPages(const TPdfPages&) = delete;
  TPdfPages& operator=(const TPdfPages&) = delete;

  // A page's content stream. Waits while many pages are on their way;
  // fails with the error that writing an earlier page met.
  void Add(std::string content);
  // Waits until every page is written and gives their objects' numbers,
  // in order. The writer is free for this thread again. Fails with the
  // error that writing met.
  std::vector<int> Finish();

 private:
  struct TPage {
    std::string content;
    std::string packed;
    bool ready = false;
  };
  void Pack();
  void WriteOut();
  void Stop();
  void RethrowLocked();

  TPdfWriter& m_writer;
  const int m_parent;
  const int m_resources;
  const std::string m_box;

  std::mutex m_mutex;
  std::condition_variable m_toBePacked;  // for the packers
  std::condition_variable m_packed;      // for the writing thread
  std::condition_variable m_room;        // for Add
  std::deque<TPage> m_queue;             // the pages from number m_first on
  std::uint64_t m_first = 0;             // the first page not yet written
  std::uint64_t m_toPack = 0;            // the first page no packer has taken
  unsigned m_idlePackers = 0;            // packers waiting for pages
  bool m_closing = false;                // no more pages will come
  bool m_stopping = false;               // drop what is left
  std::exception_ptr m_error;
  std::vector<int> m_pageIds;
  std::vector<std::thread> m_threads;
};
