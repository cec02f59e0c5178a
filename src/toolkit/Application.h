// The application object: its title, the idle pass that updates the actions
// of the visible windows, the application hint, the error boundary that
// shows the error box for an error escaping any handler, and what the
// program sets up before its first window: one language, and no settings.
#pragma once

#include <QApplication>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>

class QWidget;

// The program's QApplication: the last error boundary. An error that escapes
// an event handler which did not go through TApplication::Guarded is caught
// where Qt hands the event over and shown in the error box; the event loop
// goes on.
class TApplicationObject : public QApplication {
 public:
  TApplicationObject(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

namespace TApplication {

// Installs the idle hook (after the event queue drains) and the program's
// style (tooltip delay, menu highlighting); call once after the QApplication
// exists.
void Initialize(QApplication& app);

// Qt's standard dialogs in Russian whatever the user's locale (LANG,
// LC_*): Qt's own Russian texts (qtbase_ru) and the Russian locale as the
// default one, for dates, numbers, sizes and file types. Call once after the
// QApplication exists; the translation stays installed for the run.
void UseRussian(QApplication& app);

// Qt's standard dialogs keep no settings: the file dialog's folders,
// history and view, and the colour dialog's custom colours, are neither read
// from Qt's settings file (QtProject.conf, left there by this or any other
// Qt program) nor written to it. Call before the first dialog.
void KeepNoSettings();

QString Title();
void SetTitle(const QString& title);

// The idle pass as the event loop runs it when its queue drains; tests may
// call it directly.
void Idle();

QString Hint();
// Makes text the application hint; a new value is passed to the hint
// listener (the status bar's hint line).
void SetHint(const QString& text);
void SetHintListener(std::function<void(const QString&)> listener);

// Runs handler; an exception escaping it is shown in the error box and the
// program goes on. Every call from Qt into the program's handlers goes
// through here.
void Guarded(const std::function<void()>& handler);

// --- Long work on the user-interface thread ---
// While a TBusy lives the program shows the busy cursor and takes no input:
// keys and clicks that come meanwhile are dropped, and neither the idle pass
// nor any action runs. The work calls KeepPainted between its steps, so that
// the windows are still repainted and timers still served. Work that must
// not be lost, such as a termination signal's close query, waits for the end
// (see WhenFree).
class TBusy {
 public:
  TBusy();
  ~TBusy();
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;
};

// True while a TBusy lives.
bool Busy();

// Inside long work: serves the window system's events other than user
// input, timers and posted events, at most every few milliseconds; cheap
// to call often.
void KeepPainted();

// Runs f from the event loop once no long work runs (queued, also when
// none runs now).
void WhenFree(std::function<void()> f);

}  // namespace TApplication
