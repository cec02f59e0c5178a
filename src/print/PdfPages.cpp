/*
 * Compresses page contents on several threads and writes them out on one, in the order they were
 * added. Add queues a page, a packer takes the next untaken one and marks it ready, and the
 * writing thread removes it from the front. One mutex guards the queue, counters, flags and first
 * error, and is released while a page is compressed or written. Finish lets the queue drain and
 * joins the threads, so no page can follow it.
 */
#include "print/PdfPages.h"

#include <algorithm>

#include "print/PdfWriter.h"

namespace {
constexpr std::size_t kPagesOnTheirWay = 48;
// Waking a thread costs about as much as making a page: an idle packer is
// woken for a few pages at a time.
constexpr std::uint64_t kPagesToWakeFor = 4;

unsigned Packers() {
  // hardware_concurrency may answer 0, which still gives one packer; 8 cores give two, 16 or more
  // give three.
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores / 4, 1u, 3u);
}
}  // namespace

TPdfPages::TPdfPages(TPdfWriter& writer, int parent, int resources, std::string box)
    : m_writer(writer), m_parent(parent), m_resources(resources), m_box(std::move(box)) {
  for (unsigned i = 0; i < Packers(); ++i) m_threads.emplace_back([this] { Pack(); });
  m_threads.emplace_back([this] { WriteOut(); });
}

TPdfPages::~TPdfPages() {
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  Stop();
}

void TPdfPages::Stop() {
  m_toBePacked.notify_all();
  m_packed.notify_all();
  // The destructor comes here again after Finish, when the threads are already joined.
  for (std::thread& thread : m_threads)
    if (thread.joinable()) thread.join();
}

void TPdfPages::RethrowLocked() {
  if (m_error) std::rethrow_exception(m_error);
}

void TPdfPages::Add(std::string content) {
  std::unique_lock lock(m_mutex);
  m_room.wait(lock, [this] { return m_queue.size() < kPagesOnTheirWay || m_error; });
  RethrowLocked();
  m_queue.push_back({std::move(content), {}, false});
  // With m_first 10, five pages queued and m_toPack 12, three pages are untaken and nobody is
  // woken. Pages left below the threshold are taken by a packer that is still busy, or when Finish
  // wakes them all.
  const bool wake = m_idlePackers > 0 && m_first + m_queue.size() - m_toPack >= kPagesToWakeFor;
  lock.unlock();
  if (wake) m_toBePacked.notify_one();
}

std::vector<int> TPdfPages::Finish() {
  {
    const std::lock_guard lock(m_mutex);
    m_closing = true;
  }
  Stop();
  const std::lock_guard lock(m_mutex);
  RethrowLocked();
  return std::move(m_pageIds);
}

void TPdfPages::Pack() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    ++m_idlePackers;
    m_toBePacked.wait(lock, [this] {
      return m_stopping || m_error || m_toPack < m_first + m_queue.size() || m_closing;
    });
    --m_idlePackers;
    if (m_stopping || m_error) return;
    if (m_toPack == m_first + m_queue.size()) {
      if (m_closing) return;
      continue;
    }
    // A deque's elements stay where they are while others are added at
    // the back or taken from the front.
    TPage& page = m_queue[m_toPack - m_first];
    ++m_toPack;
    std::string content = std::move(page.content);
    lock.unlock();
    std::string packed;
    std::exception_ptr error;
    try {
      packed = Deflated(content);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (error && !m_error) {
      m_error = error;
      m_room.notify_all();
      m_toBePacked.notify_all();
    }
    // The reference still holds after the unlocked stretch: the writing thread does not remove a
    // page before it is ready.
    page.packed = std::move(packed);
    page.ready = true;
    // Only the page at the front can be written.
    if (&page == &m_queue.front()) m_packed.notify_one();
  }
}

void TPdfPages::WriteOut() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_packed.wait(lock, [this] {
      return m_stopping || m_error || (!m_queue.empty() && m_queue.front().ready) ||
             (m_closing && m_queue.empty());
    });
    // Without an error or a stop, the queue is empty here only when closing, so all pages have
    // been written.
    if (m_stopping || m_error || m_queue.empty()) return;
    const std::string packed = std::move(m_queue.front().packed);
    lock.unlock();
    std::exception_ptr error;
    int pageId = 0;
    try {
      const int contentId = m_writer.NewObject();
      pageId = m_writer.NewObject();
      m_writer.WriteDeflatedStream(contentId, {}, packed);
      m_writer.WriteObject(pageId, "<< /Type /Page /Parent " + std::to_string(m_parent) +
                                       " 0 R /MediaBox " + m_box + " /Resources " +
                                       std::to_string(m_resources) + " 0 R /Contents " +
                                       std::to_string(contentId) + " 0 R >>");
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (error) {
      if (!m_error) m_error = error;
      m_room.notify_all();
      m_toBePacked.notify_all();
      return;
    }
    m_pageIds.push_back(pageId);
    // Removing the page and raising m_first under one lock keeps m_first + m_queue.size() equal to
    // the number of pages added, which the packers compare with m_toPack.
    m_queue.pop_front();
    ++m_first;
    m_room.notify_one();
  }
}
