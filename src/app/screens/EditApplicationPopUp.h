#pragma once

#include "protocol/model/ApplicationModel.h"
#include "protocol/ui/PopUpBase.h"

#include <optional>

class BasicButton;
class BasicLabel;
class HostResizeEvent;
class KeyboardEvent;
class NoNewLineTextArea;
class QBoxLayout;
class QFrame;
class QLineEdit;

// The pop-up that adds, changes or deletes one entry of the application list.
// It covers the whole application: a tap beside its panel closes it, and so
// does the back key, which it takes before anything else hears it.
class EditApplicationPopUp : public PopUpBase {
    Q_OBJECT
public:
    static inline const QString PORTRAIT = QStringLiteral("portrait");
    static inline const QString LANDSCAPE = QStringLiteral("landscape");
    static inline const QString ADD_LABEL = QStringLiteral("Ajouter");
    static inline const QString EDIT_LABEL = QStringLiteral("Modifier");
    static constexpr int HOST_MARGIN = 30;
    static constexpr int MAX_WIDTH = 700;

    explicit EditApplicationPopUp(QWidget* parent = nullptr);

    QString label() const { return m_labelText; }
    void setLabel(const QString& label);

    const std::optional<ApplicationModel>& application() const { return m_application; }
    // The entry to edit, or none for a new one.
    void setApplication(const std::optional<ApplicationModel>& application);

    QString currentState() const { return m_state; }

    // The validate and delete buttons' work, while the pop-up is open.
    void validate();
    void deleteApplication();
    // Closes without a result.
    void closePopUp();

    QLineEdit* webName() const { return m_webName; }
    NoNewLineTextArea* webInput() const { return m_webInput; }
    BasicButton* validButton() const { return m_validButton; }
    BasicButton* deleteButton() const { return m_deleteButton; }
    QFrame* inside() const { return m_inside; }

    // Fits the pop-up to a host of that size (state, panel size, centring).
    void place(int hostWidth, int hostHeight);

protected:
    void opened() override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void onKeyDown(KeyboardEvent& event);
    void onHostResize(HostResizeEvent& event);

    QString m_labelText;
    std::optional<ApplicationModel> m_application;
    QString m_state = PORTRAIT;
    QFrame* m_inside;
    BasicLabel* m_title;
    QLineEdit* m_webName;
    NoNewLineTextArea* m_webInput;
    BasicButton* m_validButton;
    BasicButton* m_deleteButton;
    QBoxLayout* m_buttonsGroup;
};
