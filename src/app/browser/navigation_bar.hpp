// The overlay window's navigation bar: back, forward and reload buttons and the address field, drawn
// by the shell above the embedded browser window.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QLineEdit>
#include <QWidget>
#include <functional>

namespace nalvo::app {

class NavigationBar : public QWidget, private QAbstractNativeEventFilter {
 public:
  struct Actions {
    std::function<void(int step)> step_history;  // -1 back, 1 forward
    std::function<void()> reload;
    std::function<void(const QString& typed)> load;  // Enter in the field, with its text
  };

  NavigationBar(Actions actions, QWidget* parent);
  ~NavigationBar() override;

  // Shows the page's address, unless the person is editing the field.
  void show_address(const QString& address);
  bool editing() const;
  // The field lets go of the keyboard and shows the page's address again.
  void stop_editing();
  // The X keyboard focus comes to the bar's own window, for the field.
  void take_keyboard();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A click in the page takes the X keyboard from the bar's window without Qt seeing a focus change:
  // then the field shows the page's address again.
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  QWidget* button(const QString& label, const QString& tooltip, std::function<void()> action);

  Actions actions_;
  QLineEdit* field_;
  QString address_;
};

}  // namespace nalvo::app
