// A list box of one-line texts that are asked for only when shown: the box
// holds a count of lines, not a copy of them, so that a list of hundreds of
// thousands of lines opens as fast as one of ten. At most one line is
// chosen at a time.
#pragma once

#include <QListView>
#include <QString>
#include <functional>

class TListBox : public QListView {
  Q_OBJECT

 public:
  explicit TListBox(QWidget* parent = nullptr);
  ~TListBox() override;

  // The text of a line, asked each time the line is shown or read.
  std::function<QString(int line)> OnGetText;

  int Count() const;
  // Appends count lines at the end, in one step whatever count is.
  void AddLines(int count);
  QString ItemText(int line) const;
  // Every line is this many pixels high.
  void SetItemHeight(int height);
  int ItemHeight() const noexcept { return m_itemHeight; }

  // The chosen line, or -1 while none is.
  int ItemIndex() const;
  // Chooses line, making it current; -1 chooses none and leaves no line
  // current either.
  void SetItemIndex(int line);

 signals:
  // The chosen line changed.
  void SelectionChanged();

 private:
  class TLines;
  TLines* m_lines;
  int m_itemHeight = 13;
};
