#pragma once

#include "protocol/ui/PopUpBase.h"

class BasicButton;
class BasicLabel;
class QVBoxLayout;

// A question with two answers: a title, a content column that subclasses fill,
// and two buttons. Only the buttons close it, each with a PopUpCloseEvent
// (commit true) on the pop-up: the left one carries dataOK, the right one
// "cancel". It has no countdown and ignores presses outside it; the back key
// is taken while it is open, so that nothing beneath acts on it, but answers
// nothing: the user must pick a button.
class ConfirmPopUpBase : public PopUpBase {
    Q_OBJECT
public:
    static inline const QString DEFAULT_LEFT_LABEL = QStringLiteral("OK");
    static inline const QString DEFAULT_RIGHT_LABEL = QStringLiteral("Annuler");
    static inline const QString DEFAULT_DATA_OK = QStringLiteral("ok");
    static inline const QString DATA_CANCEL = QStringLiteral("cancel");
    // Widest the box grows on a large screen, and its least distance to the
    // host's sides.
    static constexpr int MAX_BOX_WIDTH = 482;
    static constexpr int SIDE_MARGIN = 10;

    explicit ConfirmPopUpBase(QWidget* parent = nullptr);

    QString alertTitle() const;
    void setAlertTitle(const QString& title);
    QString leftButtonLabel() const;
    void setLeftButtonLabel(const QString& label);
    QString rightButtonLabel() const;
    void setRightButtonLabel(const QString& label);
    const QString& dataOK() const { return m_dataOK; }
    void setDataOK(const QString& data) { m_dataOK = data; }

    // Sizes the pop-up for its host and centres it.
    void repositionMe();
    bool isClosed() const { return m_closed; }

    QWidget* inside() const { return m_inside; }
    QWidget* listContainer() const { return m_listContainer; }
    // The content column.
    QVBoxLayout* vg() const { return m_vg; }
    BasicButton* leftButton() const { return m_leftButton; }
    BasicButton* rightButton() const { return m_rightButton; }
    BasicLabel* titleLabel() const { return m_title; }

protected:
    void opened() override;
    // Closes it with a close event carrying that data.
    void closeWith(const QString& data);

private:
    void onKeyDown(KeyboardEvent& event);

    QWidget* m_inside;
    QWidget* m_listContainer;
    QVBoxLayout* m_vg;
    BasicLabel* m_title;
    BasicButton* m_leftButton;
    BasicButton* m_rightButton;
    QString m_dataOK = DEFAULT_DATA_OK;
    bool m_closed = false;
};
