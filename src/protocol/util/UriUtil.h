#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// One URI split into its components (null when absent, "" when present but
// empty), nothing decoded.
class UriUtil {
public:
    // None for a null or empty text, or one the generic URI pattern rejects.
    static std::optional<UriUtil> parseUri(const QString& uri);

    // Name to values in query order. With decode, names and values go through
    // RequestFormatter::decodeString; a malformed one logs an error and gives
    // an empty map with *ok false.
    QMap<QString, QStringList> getQueryParameters(bool decode = true, bool* ok = nullptr) const;

    const QString& scheme() const { return m_scheme; }
    void setScheme(const QString& v) { m_scheme = v; }
    const QString& authority() const { return m_authority; }
    void setAuthority(const QString& v) { m_authority = v; }
    const QString& path() const { return m_path; }
    void setPath(const QString& v) { m_path = v; }
    const QString& query() const { return m_query; }
    void setQuery(const QString& v) { m_query = v; }
    const QString& fragment() const { return m_fragment; }
    void setFragment(const QString& v) { m_fragment = v; }
    // Scheme, authority and path; fullUri adds the query and fragment.
    const QString& baseUri() const { return m_baseUri; }
    void setBaseUri(const QString& v) { m_baseUri = v; }
    const QString& fullUri() const { return m_fullUri; }
    void setFullUri(const QString& v) { m_fullUri = v; }

private:
    QString m_scheme;
    QString m_authority;
    QString m_path;
    QString m_query;
    QString m_fragment;
    QString m_baseUri;
    QString m_fullUri;
};
