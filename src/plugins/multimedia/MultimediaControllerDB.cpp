/*
 * Fetches an object's image list and hands it to the same content handler whether online or
 * offline. Online, one plugin command brings the list. Offline, three steps follow each other: the
 * cached list, the pending photos, then the pending edit records, and withPendingPhotos() merges
 * them. Each step may lack its store, in which case the chain ends early with what it has. The
 * callbacks hold the controller weakly, since the panel may be gone when they run.
 */
#include "plugins/multimedia/MultimediaControllerDB.h"

#include "plugins/multimedia/MBEvent.h"
#include "plugins/multimedia/MultimediaBrowserDBPlugin.h"
#include "plugins/multimedia/MultimediaListPersistor.h"
#include "plugins/multimedia/MultimediaPersistor.h"
#include "plugins/multimedia/MultimediaPersitorEntity.h"

#include "infosheet/geocoding/GeocodingManagerBase.h"

#include "app/shell/MobileConstants.h"
#include "app/shell/OrvikMobileGP.h"
#include "app/plugins/PluginManager.h"
#include "storage/stores/ModifGeomEdition.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/ModifGeomPersistorManager.h"

#include <QPointer>

namespace {

// Removes only the first occurrence, wherever it stands in the text: taking "ab" from "xabyab"
// leaves "xyab". Text without the part comes back unchanged.
QString withoutFirst(const QString& text, const QString& part)
{
    QString result = text;
    const qsizetype at = result.indexOf(part);
    if (at >= 0)
        result.remove(at, part.size());
    return result;
}

} // namespace

// The key must be stored first, because both the request and the offline merge read it from the
// member.
void MultimediaControllerDB::getRepertoriesFromServer(const QString& key)
{
    latestMultimediaKey = key;
    getRepertoryContentDB();
}

void MultimediaControllerDB::getRepertoryContent(const XmlAnswer&)
{
    getRepertoryContentDB();
}

void MultimediaControllerDB::getRepertoryContentDB()
{
    // The panel is shown before the list arrives, so it appears even when the object has no
    // pictures yet.
    dispatchPanelEvent(MBEvent::DISPLAY_COMPONENT);
    if (isOffline()) {
        OrvikMobileGP* app = application();
        auto* plugin = app && app->pluginManager
                           ? qobject_cast<MultimediaBrowserDBPlugin*>(app->pluginManager->MULTIMEDIA_DB_PLUGIN_INSTANCE())
                           : nullptr;
        MultimediaListPersistor* lists = plugin ? plugin->multimediaListPersistor() : nullptr;
        if (!lists) {
            getRepertoryContentFromServerOfflineHandler(XmlAnswer());
            return;
        }
        const QPointer<MultimediaControllerDB> self(this);
        // Lists are cached by sheet and object: sheet "Trees" and key "42" read the entry
        // "Trees/42".
        lists->getList(_infoName + QLatin1Char('/') + latestMultimediaKey, [self](const XmlAnswer& list) {
            if (self)
                self->getRepertoryContentFromServerOfflineHandler(list);
        });
        return;
    }
    sendPluginCommand(EXTENSION_ACTION_DB,
                      {{PLUGIN_ACTION, DB_GET_IMAGE_LIST}, {INFO_NAME, _infoName}, {REF_VALUE, latestMultimediaKey}},
                      [](MBController& self, const XmlAnswer& answer) {
                          self.getRepertoryContentFromServerHandler(answer);
                      });
}

void MultimediaControllerDB::getRepertoryContentFromServerOfflineHandler(const XmlAnswer& cached)
{
    // The substitute root gives pending photos an element to hang on, so they can be shown even if
    // the list was never cached.
    const XmlAnswer list = cached.isXml() ? cached : XmlAnswer::parseText(EMPTY_ROOT);
    OrvikMobileGP* app = application();
    MultimediaPersistor* pending = app ? app->multimediaPersistor : nullptr;
    if (!pending) {
        getRepertoryContentFromServerHandler(list);
        return;
    }
    const QPointer<MultimediaControllerDB> self(this);
    // Only the two fields that the merge compares are requested; the strip loads the picture bytes
    // itself later.
    pending->loadMPEs(
        [self, list](const QList<MultimediaPersitorEntity>& photos) {
            if (!self)
                return;
            OrvikMobileGP* app = self->application();
            ModifGeomEditionPersistor* edits = app && app->modifGeomPersistorManager
                                                   ? app->modifGeomPersistorManager->getModifGeomEditionPersistor()
                                                   : nullptr;
            // A photo needs a record to be added, so the empty record list makes the merge return
            // the list as it is.
            if (!edits) {
                self->getRepertoryContentFromServerHandler(withPendingPhotos(list, self->latestMultimediaKey, photos, {}));
                return;
            }
            edits->loadMGEs([self, list, photos](const QList<ModifGeomEditionPtr>& records) {
                if (self)
                    self->getRepertoryContentFromServerHandler(
                        withPendingPhotos(list, self->latestMultimediaKey, photos, records));
            });
        },
        {MultimediaPersistor::FIELD_HASH, MultimediaPersistor::FIELD_MULTIMEDIA_KEY});
}

// Matches photos to the object first and to records second. A photo belongs by its hash, compared
// without prefixes, or by the last part of its directory. It is appended only if a record with the
// same prefixed value is still unused.
XmlAnswer MultimediaControllerDB::withPendingPhotos(const XmlAnswer& list, const QString& key,
                                                    const QList<MultimediaPersitorEntity>& photos,
                                                    const QList<ModifGeomEditionPtr>& records)
{
    const QString prefix = GeocodingManagerBase::ID_ADDITION_PREFIX_MULTIMEDIA_DB;
    const QString keyWithoutAddition = withoutFirst(key, MobileConstants::ID_ADDITION_PREFIX);
    // A working copy from which used records are struck: two photos with the same hash and one
    // record give one `file` element.
    QList<ModifGeomEditionPtr> unused = records;
    pugi::xml_document document;
    document.load_string(list.toString().toUtf8().constData(), XmlAnswer::PARSE_OPTIONS);
    pugi::xml_node root = document.document_element();
    bool added = false;
    for (const MultimediaPersitorEntity& photo : photos) {
        if (photo.hash.isEmpty())
            continue;
        const QString h = withoutFirst(photo.hash, prefix);
        const QString directory = withoutFirst(photo.mkey, GeocodingManagerBase::ID_ADDITION_PREFIX_MULTIMEDIA_DB_PART);
        // The separator is part of the comparison, so for key "42" the directories "pics/42" and
        // "pics\42" match, but "pics/142" does not.
        const bool belongs = h == keyWithoutAddition || directory.endsWith(QLatin1Char('/') + key)
                             || directory.endsWith(QLatin1Char('\\') + key);
        if (!belongs)
            continue;
        for (qsizetype i = 0; i < unused.size(); ++i) {
            const ModifGeomEditionPtr& record = unused.at(i);
            // The prefix must be present in the record, otherwise a plain record with the same
            // remaining text would be taken for a photo's record.
            if (!record || !record->alphaJ().contains(prefix) || withoutFirst(record->alphaJ(), prefix) != h)
                continue;
            pugi::xml_node file = root.append_child("file");
            const QByteArray hash = photo.hash.toUtf8();
            file.append_attribute("label") = "";
            file.append_attribute("localpath") = hash.constData();
            file.append_attribute("updateFields") = record->updateFields().toUtf8().constData();
            file.append_attribute("metaFieldIdValue") = record->alphaJ().toUtf8().constData();
            file.append_attribute("metaInfoName") = record->infoName().toUtf8().constData();
            file.append_attribute("refValue") = "";
            // The hash stands in for the thumbnail path. The strip later finds the photo by this
            // text and puts the stored bytes in its place.
            file.append_attribute("remoteThumbPath") = hash.constData();
            file.append_attribute("remotepath") = hash.constData();
            file.append_attribute("type") = "image";
            // `record` refers into this list, so it may be removed only after its last use, and
            // the loop must end here.
            unused.removeAt(i);
            added = true;
            break;
        }
    }
    if (!added)
        return list;
    return XmlAnswer::parseText(XmlAnswer::nodeText(root));
}
