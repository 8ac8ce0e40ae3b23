#pragma once

#include "app/shell/View.h"
#include "protocol/model/ApplicationModel.h"

#include <QList>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class ApplicationEvent;
class ApplicationPersistor;
class BasicButton;
class ClickableDecoratorEvent;
class EditApplicationPopUp;
class ItemList;
class NoNewLineTextArea;
class QPushButton;

// "Mes cartes": the server applications kept on the device. The user opens
// one, types the URL of another, opens the demonstration map, or adds,
// changes and deletes entries through the edit pop-up. The list store exists
// only once storage is granted, so the screen polls until it is ready.
class ApplicationPickerView : public View {
    Q_OBJECT
public:
    static inline const QString TITLE = QStringLiteral("Mes cartes");
    static inline const QString DEMO_NAME = QStringLiteral("Metropolis Brell");
    // The host of the demonstration map application (a setting).
    static inline QString DEMO_HOST = QStringLiteral("demo.orvik.fr");
    static constexpr int DEFAULT_POLL_INTERVAL = 100;
    // Milliseconds between tries to reach the list store; tests may shorten it.
    static inline int POLL_INTERVAL = DEFAULT_POLL_INTERVAL;

    // What the screen needs of the application object.
    struct Services {
        // The application-list store, none before storage is granted.
        std::function<ApplicationPersistor*()> applicationPersistor;
        // The application named by the launch URI, or none.
        std::function<std::optional<ApplicationModel>()> initialApplicationModel;
        // Starts the application: the "CONNECT_TO_WEB" action on the navigator.
        std::function<void(const ApplicationModel&)> connectToWeb;
    };

    explicit ApplicationPickerView(Services services, QWidget* parent = nullptr);
    ~ApplicationPickerView() override;

    static QString demoUrl();

    // The entries of the last answer of the store; none before the first.
    const std::optional<QList<ApplicationModel>>& listData() const { return m_listData; }
    bool isPolling() const { return m_poll.isActive(); }

    // Opening an entry, the text typed in webInput, the demonstration map.
    void openApplication(const ApplicationModel& model);
    void openTypedUrl();
    void openDemo();
    // Opens the edit pop-up for that entry, or to add one.
    void openEditPopUp(const std::optional<ApplicationModel>& application);

    QWidget* appListGroup() const { return m_appListGroup; }
    ItemList* appList() const { return m_appList; }
    QWidget* addApp() const { return m_addApp; }
    NoNewLineTextArea* webInput() const { return m_webInput; }
    BasicButton* validateButton() const { return m_validateButton; }
    BasicButton* demoButton() const { return m_demoButton; }
    QPushButton* addApplicationButton() const { return m_addApplicationButton; }
    EditApplicationPopUp* editApplicationPopUp() const { return m_editApplicationPopUp; }

protected:
    void activated() override;

private:
    void tryReadStore();
    void readList();
    void onApplications(const std::optional<QList<ApplicationModel>>& applications);
    void refreshPanels();
    void onListClick(ClickableDecoratorEvent& event);
    void stopListeningToPopUp();
    void onApplicationAdded(ApplicationEvent& event);
    void onApplicationUpdated(ApplicationEvent& event);
    void onApplicationDeleted(ApplicationEvent& event);
    void changeStore(const std::function<void(ApplicationPersistor&, std::function<void()>)>& change);
    ApplicationPersistor* applicationStore() const;

    Services m_services;
    std::optional<QList<ApplicationModel>> m_listData;
    bool m_activated = false;
    bool m_launchCheck = true;
    QTimer m_poll;

    QWidget* m_appListGroup;
    ItemList* m_appList;
    QWidget* m_addApp;
    NoNewLineTextArea* m_webInput;
    BasicButton* m_validateButton;
    BasicButton* m_demoButton;
    QPushButton* m_addApplicationButton;
    QPointer<EditApplicationPopUp> m_editApplicationPopUp;
};
