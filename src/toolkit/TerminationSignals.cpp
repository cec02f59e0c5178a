#include "toolkit/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <array>
#include <cerrno>
#include <csignal>

#include "toolkit/Application.h"

namespace {

// The handler only writes a byte into a pipe; the event loop reads it.
int g_signalPipe[2] = {-1, -1};

extern "C" void OnTerminationSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
  errno = saved;
}

class TSignalCloser : public QObject {
 public:
  TSignalCloser(QWidget* window, int readEnd) : QObject(window), m_window(window) {
    auto* notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, readEnd] {
      std::array<char, 64> bytes{};
      while (read(readEnd, bytes.data(), bytes.size()) > 0) {
      }
      // One close query answers every signal that came while it was asked.
      if (!m_closing) m_pending = true;
      CloseWhenFree();
    });
    // The last dialog over the window has closed: a waiting request goes on.
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::WindowUnblocked) CloseWhenFree();
    return false;
  }

 private:
  void CloseWhenFree() {
    if (!m_pending || m_queued || QApplication::activeModalWidget() != nullptr) return;
    // Long work (a printout) first: the request goes on once it is done.
    if (TApplication::Busy()) {
      TApplication::WhenFree([self = QPointer<TSignalCloser>(this)] {
        if (self) self->CloseWhenFree();
      });
      return;
    }
    m_queued = true;
    // Queued: the close query runs event loops of its own.
    QMetaObject::invokeMethod(
        this,
        [this] {
          m_queued = false;
          m_pending = false;
          if (!m_window) return;
          // An open menu goes first, as a click on the close box closes it.
          for (int i = 0; i < 8 && QApplication::activePopupWidget() != nullptr; ++i)
            QApplication::activePopupWidget()->close();
          m_closing = true;
          m_window->close();
          m_closing = false;
        },
        Qt::QueuedConnection);
  }

  QPointer<QWidget> m_window;
  bool m_pending = false;
  bool m_queued = false;
  bool m_closing = false;
};

}  // namespace

void CloseOnTerminationSignals(QWidget* window) {
  if (g_signalPipe[0] < 0 && pipe2(g_signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
  new TSignalCloser(window, g_signalPipe[0]);
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}
