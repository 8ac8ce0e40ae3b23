#pragma once

#include <QString>

// One server application of the user's list. A null url or name is absent.
class ApplicationModel {
public:
    static constexpr int NEW_ID = -1;

    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    const QString& url() const { return m_url; }
    void setUrl(const QString& url) { m_url = url; }
    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }

    // Not yet in the application-list store.
    bool isNew() const { return m_id == NEW_ID; }

private:
    int m_id = NEW_ID;
    QString m_url;
    QString m_name;
};
