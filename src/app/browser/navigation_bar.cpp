// The bar's widgets, their looks and what a click, a focus or Enter does.
#include "browser/navigation_bar.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QTimer>
#include <QToolButton>

#include "browser/x11_windows.hpp"

namespace nalvo::app {

namespace {

constexpr const char* bar_style =
    "QWidget#navigationBar { background: #1b1b1b; border-bottom: 1px solid #333; }"
    "QToolButton { border: none; border-radius: 6px; background: transparent; color: #e5e5e5; font-size: 17px; padding: 0; }"
    "QToolButton:hover { background: #2e2e2e; }"
    "QLineEdit { border: 1px solid #333; border-radius: 6px; background: #0f0f0f; color: #e5e5e5; padding: 0 10px;"
    " font-size: 12px; font-family: monospace; }";

}  // namespace

NavigationBar::NavigationBar(Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), field_(new QLineEdit(this)) {
  setObjectName("navigationBar");
  setAttribute(Qt::WA_StyledBackground);
  // A window of its own beside the browser's, not around it: with the keyboard on it, keys reach the
  // field wherever the pointer is.
  setAttribute(Qt::WA_NativeWindow);
  setStyleSheet(bar_style);
  setFixedHeight(40);
  auto* row = new QHBoxLayout(this);
  // The bottom border takes the last pixel of the 40.
  row->setContentsMargins(8, 0, 8, 1);
  row->setSpacing(6);
  row->addWidget(button(QString::fromUtf8("\u2190"), "Voltar", [this] { actions_.step_history(-1); }));
  row->addWidget(button(QString::fromUtf8("\u2192"), "Avancar", [this] { actions_.step_history(1); }));
  row->addWidget(button(QString::fromUtf8("\u21bb"), "Recarregar", [this] { actions_.reload(); }));
  field_->setFixedHeight(28);
  field_->setMinimumWidth(0);
  // Taken by a click only: a window that is shown or activated gives the keyboard to the page.
  field_->setFocusPolicy(Qt::ClickFocus);
  field_->installEventFilter(this);
  connect(field_, &QLineEdit::returnPressed, this, [this] { actions_.load(field_->text()); });
  row->addWidget(field_, 1);
  QCoreApplication::instance()->installNativeEventFilter(this);
}

NavigationBar::~NavigationBar() { QCoreApplication::instance()->removeNativeEventFilter(this); }

QWidget* NavigationBar::button(const QString& label, const QString& tooltip, std::function<void()> action) {
  auto* button = new QToolButton(this);
  button->setText(label);
  button->setToolTip(tooltip);
  button->setFixedSize(30, 28);
  button->setCursor(Qt::PointingHandCursor);
  button->setFocusPolicy(Qt::NoFocus);
  connect(button, &QToolButton::clicked, this, std::move(action));
  return button;
}

bool NavigationBar::eventFilter(QObject* watched, QEvent* event) {
  // The browser's window may hold the keyboard; a click in the field takes it back.
  if (watched == field_ && event->type() == QEvent::MouseButtonPress) take_keyboard();
  // After the press that gave the focus has placed the cursor, so the selection stays.
  if (watched == field_ && event->type() == QEvent::FocusIn) QTimer::singleShot(0, field_, [field = field_] { field->selectAll(); });
  return QWidget::eventFilter(watched, event);
}

bool NavigationBar::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t" || !editing() || !x11_focus_left(message, static_cast<std::uint32_t>(winId())))
    return false;
  // After the event: by then the keyboard may have come back, as when the field is clicked again.
  QTimer::singleShot(0, this, [this] {
    if (!x11_focus_within(static_cast<std::uint32_t>(winId()))) stop_editing();
  });
  return false;
}

void NavigationBar::show_address(const QString& address) {
  address_ = address;
  if (editing()) return;
  field_->setText(address);
  field_->setCursorPosition(0);
}

void NavigationBar::take_keyboard() { focus_x11_window(static_cast<std::uint32_t>(winId())); }

bool NavigationBar::editing() const { return window()->focusWidget() == field_; }

void NavigationBar::stop_editing() {
  field_->clearFocus();
  field_->setText(address_);
  field_->setCursorPosition(0);
}

}  // namespace nalvo::app
