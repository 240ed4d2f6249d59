// The window's push buttons.

#ifndef CONVERTER_BUTTON_H
#define CONVERTER_BUTTON_H

#include <QPushButton>

// A push button that Enter presses as well as Space, when it has the focus.
class TButton : public QPushButton {
    Q_OBJECT

public:
    explicit TButton(QWidget* parent = nullptr) : QPushButton(parent) {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

#endif  // CONVERTER_BUTTON_H
