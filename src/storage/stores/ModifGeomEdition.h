#pragma once

#include "protocol/events/EventDispatcher.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <memory>

class ModifGeomEdition;
using ModifGeomEditionPtr = std::shared_ptr<ModifGeomEdition>;

// One pending edit: a geometry edit of an editable layer, an attribute edit of
// an information sheet, or (for the pending-edit screen only) a multimedia item
// waiting in the multimedia store. Absent texts are null QStrings. Every setter
// that changes a value notifies "propertyChange" with the field's name.
class ModifGeomEdition : public EventDispatcher {
public:
    // The field names; the stored ones are also the columns of the queue.
    static inline const QString ID = QStringLiteral("id");
    static inline const QString LAYER_NAME = QStringLiteral("layerName");
    static inline const QString DATE = QStringLiteral("date");
    static inline const QString ADDED = QStringLiteral("added");
    static inline const QString EDITED = QStringLiteral("edited");
    static inline const QString DELETED = QStringLiteral("deleted");
    static inline const QString BOUNDS = QStringLiteral("bounds");
    static inline const QString INFO_NAME = QStringLiteral("infoName");
    static inline const QString UPDATE_FIELDS = QStringLiteral("updateFields");
    static inline const QString ALPHA_J = QStringLiteral("alphaJ");
    static inline const QString ADDITION_HASH = QStringLiteral("additionHash");
    static inline const QString MODIFICATION_ID = QStringLiteral("modificationId");
    static inline const QString SYNC_STATE = QStringLiteral("syncState");
    static inline const QString KEY = QStringLiteral("key");
    static inline const QString MKEY = QStringLiteral("mkey");
    static inline const QString BYTES = QStringLiteral("bytes");
    static inline const QString W = QStringLiteral("w");
    static inline const QString H = QStringLiteral("h");
    static inline const QString MULTIMEDIA_HASH = QStringLiteral("multimediaHash");

    // Number of an edit that has no row yet.
    static constexpr int NO_ID = -1;

    ModifGeomEdition() = default;

    int id() const { return m_id; }
    void setId(int value);
    const QString& layerName() const { return m_layerName; }
    void setLayerName(const QString& value);
    const QDateTime& date() const { return m_date; }
    void setDate(const QDateTime& value);
    const QString& added() const { return m_added; }
    void setAdded(const QString& value);
    const QString& edited() const { return m_edited; }
    void setEdited(const QString& value);
    const QString& deleted() const { return m_deleted; }
    void setDeleted(const QString& value);
    const QString& bounds() const { return m_bounds; }
    void setBounds(const QString& value);
    const QString& infoName() const { return m_infoName; }
    void setInfoName(const QString& value);
    const QString& updateFields() const { return m_updateFields; }
    void setUpdateFields(const QString& value);
    const QString& alphaJ() const { return m_alphaJ; }
    void setAlphaJ(const QString& value);
    const QString& additionHash() const { return m_additionHash; }
    void setAdditionHash(const QString& value);

    // The server's modification number, once its first request was accepted.
    int modificationId() const { return m_modificationId; }
    void setModificationId(int value);

    // How far the sending of the edit went, so that a later run never
    // repeats a request the server has already accepted.
    enum SyncState {
        NOT_SENT = 0,
        // The first request was accepted; the server's ids are recorded.
        FIRST_REQUEST_SENT = 1,
        // Every request was accepted; its photos may still wait.
        REQUESTS_SENT = 2,
        // Completed, but the row could not be removed: never sent again.
        SENT = 3,
    };
    int syncState() const { return m_syncState; }
    void setSyncState(int value);

    // Not stored.
    int key() const { return m_key; }
    void setKey(int value);
    const QString& mkey() const { return m_mkey; }
    void setMkey(const QString& value);
    const QByteArray& bytes() const { return m_bytes; }
    void setBytes(const QByteArray& value);
    int w() const { return m_w; }
    void setW(int value);
    int h() const { return m_h; }
    void setH(int value);
    const QString& multimediaHash() const { return m_multimediaHash; }
    void setMultimediaHash(const QString& value);

    // A non-empty multimedia key marks a multimedia item.
    bool isMultimedia() const { return !m_mkey.isEmpty(); }

    // The date as the queue stores it, local time to the millisecond; null for none.
    static QVariant dateToColumn(const QDateTime& date);
    // Reads what the column holds back (the stored text, a date, or ISO text).
    static QDateTime dateFromColumn(const QVariant& value);

private:
    void change(const QString& field, QString& slot, const QString& value);
    void change(const QString& field, int& slot, int value);

    int m_id = NO_ID;
    QString m_layerName;
    QDateTime m_date;
    QString m_added;
    QString m_edited;
    QString m_deleted;
    QString m_bounds;
    QString m_infoName;
    QString m_updateFields;
    QString m_alphaJ;
    QString m_additionHash;
    int m_modificationId = NO_ID;
    int m_syncState = NOT_SENT;
    int m_key = NO_ID;
    QString m_mkey;
    QByteArray m_bytes;
    int m_w = 0;
    int m_h = 0;
    QString m_multimediaHash;
};

Q_DECLARE_METATYPE(ModifGeomEditionPtr)
