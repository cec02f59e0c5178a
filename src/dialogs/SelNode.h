// The lower-level node dialog: the user picks the sibling that becomes the
// new parent of the selected node. Each line of lboxNodes shows one node's
// text and carries that node; the nodes stay valid while the dialog is open,
// since nothing else can change the outline behind a modal window.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <string_view>
#include <vector>

class QPushButton;
class QShowEvent;
class TAction;
class TListBox;
class TTreeNode;

class TdlgSelectNode : public QDialog {
  Q_OBJECT

 public:
  // The modal results of the two buttons.
  static constexpr int mrOk = 1;
  static constexpr int mrCancel = 2;

  // Turns a node's bytes into the line shown (the start of a long text, as
  // DecodeLabel gives it); DecodeLabel in UTF-8 when none is given.
  using TDecode = std::function<QString(std::string_view bytes)>;

  explicit TdlgSelectNode(QWidget* owner, TDecode decode = {});
  ~TdlgSelectNode() override;

  // --- Components, in form order ---
  TListBox* lboxNodes = nullptr;
  QPushButton* Button1 = nullptr;  // OK, bound to Action1, default button
  QPushButton* Button2 = nullptr;  // "Отмена", the cancel button
  std::vector<TAction*> ActionList1;
  TAction* Action1 = nullptr;

  // Enables Action1 while the list has lines and one of them is chosen.
  void Action1Update(QObject* Sender);

  // --- The candidate list ---
  // Adds a line at the end with node's text, carrying node.
  void AddNode(TTreeNode* node);
  // The same for each of nodes in turn, in one step.
  void AddNodes(const std::vector<TTreeNode*>& nodes);
  TTreeNode* NodeAt(int line) const;
  // The node of the chosen line; none while no line is chosen.
  TTreeNode* ChosenNode() const;

  // Esc and the close box end the dialog as Button2 does.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void FitFrame();

  TDecode m_decode;
  std::vector<TTreeNode*> m_nodes;  // one per line, in line order
  bool m_placed = false;
  bool m_sized = false;  // the outer size holds the window manager's frame
};
