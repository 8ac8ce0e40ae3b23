#pragma once

#include <QString>
#include <QStringList>

// The session user: what was typed at login, and what the server answered.
class User {
public:
    static inline const QString DEFAULT_INSEE_CODE = QStringLiteral("999");

    explicit User(const QString& name, const QString& password = QStringLiteral(""));

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }

    // The MD5 digest of the typed password, lower-case hexadecimal, computed
    // on each read; this is what the MD5 login sends.
    QString password() const;
    const QString& clearPassword() const { return m_password; }
    void setPassword(const QString& password) { m_password = password; }

    // Session id; null until the identification answer gives one.
    const QString& id() const { return m_id; }
    void setId(const QString& id) { m_id = id; }

    const QString& inseeCode() const { return m_inseeCode; }
    void setInseeCode(const QString& code) { m_inseeCode = code; }

    const QStringList& groups() const { return m_groups; }
    void setGroups(const QStringList& groups) { m_groups = groups; }

    // The client-parameters block that map and sheet commands carry.
    const QString& paramsXML() const { return m_paramsXML; }
    void setParamsXML(const QString& xml) { m_paramsXML = xml; }

    bool isRoot() const { return m_root; }
    void setRoot(bool root = true) { m_root = root; }

    // The clientParams block for this user: one element on one line whatever
    // the texts, each of which is XML-escaped (a theme credit may hold "&" or
    // "<", a group name from single sign-on a line break).
    QString makeParamsXML(const QString& copyright, const QString& outputDir,
                          const QString& inseeCode) const;

    // Lower-case hexadecimal MD5 of the UTF-8 bytes of a text.
    static QString md5Hex(const QString& text);

private:
    QString m_name;
    QString m_password;
    QString m_id;
    QString m_inseeCode = DEFAULT_INSEE_CODE;
    QStringList m_groups;
    QString m_paramsXML = QStringLiteral("");
    bool m_root = false;
};
