#pragma once

#include <QObject>

#include <functional>
#include <memory>

class ApplicationPersistor;
class FilePersistor;
class UserPersistor;

// Creates the three stores of the application database one after the other
// once the platform grants access to storage: the application list, then the
// file store, then the offline users. Each property stays null until its
// store is made, and for the whole run when access is refused.
class ApplicationPersistorMaster : public QObject {
    Q_OBJECT
public:
    // Asks the platform for the storage permission and answers once, later.
    using PermissionRequest = std::function<void(std::function<void(bool granted)> answer)>;

    // Without a request, the answer is the shell's setting, on the next turn.
    explicit ApplicationPersistorMaster(PermissionRequest request = {}, QObject* parent = nullptr);
    ~ApplicationPersistorMaster() override;

    ApplicationPersistor* applicationPersistor() const { return m_applicationPersistor.get(); }
    FilePersistor* filePersistor() const { return m_filePersistor.get(); }
    UserPersistor* userPersistor() const { return m_userPersistor.get(); }

    // All three made.
    bool isComplete() const { return bool(m_userPersistor); }

signals:
    // One store more exists.
    void persistorCreated();

private:
    void onPermission(bool granted);
    void createFilePersistor();
    void createUserPersistor();

    std::unique_ptr<ApplicationPersistor> m_applicationPersistor;
    std::unique_ptr<FilePersistor> m_filePersistor;
    std::unique_ptr<UserPersistor> m_userPersistor;
    bool m_answered = false;
};
