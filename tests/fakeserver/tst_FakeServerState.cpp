/*
 * Posts changing commands to a freshly started fake server and checks what later answers and its
 * ground say. The helpers build on each other: sheet and plugin fill in the command, post
 * percent-encodes the values and adds the session, and postRaw sends a body as it stands and waits
 * for the answer. Most edits are tried both online and through the versioning plugin, then read
 * back through sheets, searches, the editable layer or m_server->ground(). Tests of refusals
 * compare the ground's version, which grows at every change, before and after.
 */
#include "FakeCommandAnswers.h"
#include "FakeEditableLayer.h"
#include "FakeMapImages.h"
#include "FakeMultimedia.h"
#include "MultipartForm.h"
#include "ReplyBody.h"
#include "FakeMultimediaPlugin.h"
#include "FakeServer.h"
#include "SampleGround.h"

#include "../protocol/AnswerFuzz.h"

#include <QtTest>

#include <QNetworkAccessManager>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>

// Within one run the fake server is a peer that keeps what it is sent: every
// command that changes data changes what the later answers give and the
// ground its pictures are drawn from; what it refuses changes nothing.
class TestFakeServerState : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each test and each data row, so every row begins from
    // the shipped ground and its changes never reach the next one.
    void init();
    void cleanup();
    void aSavedSheetIsWhatTheLaterAnswersGive_data();
    void aSavedSheetIsWhatTheLaterAnswersGive();
    void aRefusedSaveChangesNothing_data();
    void aRefusedSaveChangesNothing();
    void anAddedRecordIsAskedForEachTime();
    void aGeometryEditLandsOnTheGround_data();
    void aGeometryEditLandsOnTheGround();
    void anUnreadableGeometryChangesNothing_data();
    void anUnreadableGeometryChangesNothing();
    void anUploadedPhotoIsInItsFolderOnce();
    void aPhotoRegisteredTwiceIsOneRecord();
    void hostileBodiesGetAnAnswer();
    void aTextNoAnswerCanCarryIsRefused();

private:
    using Pairs = QList<QPair<QByteArray, QString>>;
    QByteArray post(const Pairs& pairs);
    QByteArray postRaw(const QByteArray& body);
    // Gives false on a timeout or an error reply.
    bool upload(const QString& folder, const QString& name, const QByteArray& data);
    QByteArray fetch(const QUrl& url);
    QByteArray plugin(const QString& action, const Pairs& pairs);
    // The sheet of one object, by sheet name and object id. The whole ACTION value goes through
    // post's encoding, so it is written here with plain '=' and '!'.
    QByteArray sheet(const QString& name, const QString& id) { return post({{"ACTION", "GetInfo!EMPRISE=ALL!INFONAME=" + name + "!IDENT=" + id}}); }
    std::unique_ptr<FakeServer> m_server;
    QNetworkAccessManager m_network;
};

void TestFakeServerState::init()
{
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    FakeCommandAnswers::install(*m_server);
}

void TestFakeServerState::cleanup()
{
    m_server.reset();
}


QByteArray TestFakeServerState::post(const Pairs& pairs)
{
    // Every request built here names the same session. Values are encoded as UTF-8 with '&', '='
    // and '!' escaped too, so NAME=École is sent as NAME%3D%C3%89cole. Keys are sent as written
    // and must hold no such character.
    QByteArray body = "USER=demo!D3M0S3SS10N";
    for (const auto& [key, value] : pairs)
        body += '&' + key + '=' + QUrl::toPercentEncoding(value);
    return postRaw(body + "&PORT=8100&RESPONSE_TYPE=xml");
}

QByteArray TestFakeServerState::postRaw(const QByteArray& body)
{
    QNetworkRequest request(m_server->commandUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    QNetworkReply* reply = m_network.post(request, body);
    return replyBody(reply);
}

QByteArray TestFakeServerState::plugin(const QString& action, const Pairs& pairs)
{
    return post(Pairs{{"ACTION", "Plugin!NAME=DataVersioning.modification"}, {"PLUGIN_ACTION", action}} + pairs);
}

void TestFakeServerState::aSavedSheetIsWhatTheLaterAnswersGive_data()
{
    QTest::addColumn<bool>("versioned");
    QTest::newRow("saved online") << false;
    QTest::newRow("sent from the pending list, versioned") << true;
}

void TestFakeServerState::aSavedSheetIsWhatTheLaterAnswersGive()
{
    QFETCH(bool, versioned);
    const QString name = QStringLiteral("École Jean Zay");
    // The same edit in its two forms. The plugin takes the fields in one value, parted by '!',
    // with the sheet in name and the object in alphaJ; the online command takes each field as a
    // parameter of its own beside INFONAME and IDFIELD.
    const QByteArray saved = versioned
        ? plugin("ValidateInfo", {{"updateFields", "NOM=" + name + "!TYPE=M"}, {"name", "Ecoles"}, {"alphaJ", "12"}})
        : post({{"ACTION", "Update"}, {"IDFIELD", "12"}, {"INFONAME", "Ecoles"}, {"NOM", name}, {"TYPE", "M"},
                {"UTILISATEUR_SAISIE", "demo"}});
    // Success reads differently: status 0 from the plugin, CODE 1 from the online command.
    QVERIFY2(saved.contains(versioned ? "<status code=\"0\"" : "<CODE>1</CODE>"), saved.constData());

    // The sheet: the new values, and the field not sent keeps the server's.
    const QByteArray shown = sheet("Ecoles", "12");
    QVERIFY(shown.contains("<VAL fieldType=\"string\" editable=\"true\" type=\"value\" required=\"true\">"
                           + name.toUtf8() + "</VAL>"));
    // TYPE keeps its code here, while the search list below shows its label, Maternelle.
    QVERIFY(shown.contains("<CUR_VAL>M</CUR_VAL>"));
    QVERIFY(shown.contains(">212</VAL>"));
    // The ground the pictures are drawn from: its label too.
    QCOMPARE(m_server->ground().object("Ecoles", "12")->name, name);
    QCOMPARE(m_server->ground().object("Ecoles", "12")->attributes.value("EFFECTIF"), QStringLiteral("212"));
    // The searches: found by its new name, listed under it, the old one gone.
    const QByteArray found = post({{"ACTION", "Recherche!NAME=Adresse"}, {"ADRESSE", "Jean Zay"}});
    QVERIFY2(found.contains("<CHAMPGEO>12</CHAMPGEO>"), found.constData());
    QVERIFY(!post({{"ACTION", "Recherche!NAME=Adresse"}, {"ADRESSE", "Jules Ferry"}}).contains("<CHAMPGEO>12</CHAMPGEO>"));
    // FILTER_EXTENT is left, bottom, width and height, so the search covers x 651000 to 651500 and
    // y 6861000 to 6862000, where school 12 stands.
    const QByteArray near = post({{"ACTION", "Recherche!NAME=Ecoles!FILTER_EXTENT=651000@6861000@500@1000"}});
    QVERIFY2(near.contains(">" + name.toUtf8() + "</VAL1>") && near.contains(">Maternelle</VAL2>"), near.constData());
    // Now a nursery: no longer among the primary schools.
    QVERIFY(!post({{"ACTION", "Recherche!NAME=Ecoles primaires!FILTER_EXTENT=651000@6861000@500@1000"}})
                 .contains("<CHAMPGEO>12</CHAMPGEO>"));
}

void TestFakeServerState::aRefusedSaveChangesNothing_data()
{
    QTest::addColumn<bool>("versioned");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("a count that is not a number") << false << "Ecoles" << "12" << "EFFECTIF" << "douze";
    QTest::newRow("a required field emptied") << false << "Ecoles" << "12" << "NOM" << " ";
    // Well formed, but February has no 31st.
    QTest::newRow("a date that does not read") << false << "Ecoles" << "12" << "OUVERTURE" << "31/02/1999";
    QTest::newRow("an object the server does not have") << false << "Ecoles" << "999" << "NOM" << "Nouvelle";
    QTest::newRow("no object named") << false << "Ecoles" << "" << "NOM" << "Nouvelle";
    QTest::newRow("a sheet the server does not have") << false << "Ecoles'; DROP" << "12" << "NOM" << "x";
    QTest::newRow("versioned, a count that is not a number") << true << "Ecoles" << "12" << "EFFECTIF" << "douze";
    QTest::newRow("versioned, a required field emptied") << true << "Parcelles" << "1" << "NUMERO" << "";
}

void TestFakeServerState::aRefusedSaveChangesNothing()
{
    QFETCH(bool, versioned);
    QFETCH(QString, sheet);
    QFETCH(QString, id);
    QFETCH(QString, field);
    QFETCH(QString, value);
    // The objects and the version are taken before the request; the version would show even a
    // change that was made and then undone.
    const QList<GroundObject> before = m_server->ground().objects();
    const quint64 version = m_server->ground().version();
    const QByteArray answer =
        versioned ? plugin("ValidateInfo", {{"updateFields", field + '=' + value}, {"name", sheet}, {"alphaJ", id}})
                  : post({{"ACTION", "Update"}, {"IDFIELD", id}, {"INFONAME", sheet}, {field.toUtf8(), value}});
    // The plugin refuses with status 2, the online command with CODE 0 and a message.
    QVERIFY2(answer.contains(versioned ? "<status code=\"2\"" : "<CODE>0</CODE><MESSAGE>"), answer.constData());
    QCOMPARE(m_server->ground().version(), version);
    QCOMPARE(m_server->ground().objects().size(), before.size());
    // School 12 is compared with the shipped description, which is never changed; rows aimed at
    // another object rely on the version above.
    QCOMPARE(m_server->ground().object("Ecoles", "12")->attributes, SampleGround::initial().object("Ecoles", "12")->attributes);
}

void TestFakeServerState::anAddedRecordIsAskedForEachTime()
{
    // A new class of school 12: it carries no key of its own, so each add is a record.
    const Pairs added{{"ACTION", "AddRecordAlpha!INFONAME=Classes"}, {"NOM_CLASSE", "CM2 C"}, {"ELEVES", "27"},
                      {"ID_ECOLE", "12"}, {"UTILISATEUR_SAISIE", "demo"}};
    // The identical request is sent twice on purpose: unlike a photo registration, it is not
    // recognised as a repeat.
    QVERIFY(post(added).contains("<CODE>1</CODE>"));
    QVERIFY(post(added).contains("<CODE>1</CODE>"));
    const QByteArray school = sheet("Ecoles", "12");
    QCOMPARE(school.count(">CM2 C</VAL>"), 2);
    QVERIFY(school.contains("<VAL>3</VAL><VAL>4</VAL>"));
    // A refused one is not added.
    QVERIFY(post({{"ACTION", "AddRecordAlpha!INFONAME=Classes"}, {"NOM_CLASSE", ""}, {"ID_ECOLE", "12"}})
                .contains("<CODE>0</CODE>"));
    QCOMPARE(sheet("Ecoles", "12").count(">CM2 C</VAL>"), 2);
    QVERIFY(!sheet("Classes", "5").contains(">12</VAL>"));

    // A record of a map layer without a place yet: its sheet answers, the searches and the picture pass it by.
    const int schools = int(post({{"ACTION", "Recherche!NAME=Ecoles!FILTER_EXTENT=650000@6854950@10000@16100"}})
                                .count("<ITEM>"));
    QVERIFY(post({{"ACTION", "AddRecordAlpha!INFONAME=Ecoles"}, {"NOM", "École des Prés"}, {"EFFECTIF", "40"}})
                .contains("<CODE>1</CODE>"));
    // No id was sent; the server gives 140, and NOM becomes the object's label.
    const std::optional<GroundObject> placeless = m_server->ground().object("Ecoles", "140");
    QVERIFY(placeless);
    QCOMPARE(placeless->name, QStringLiteral("École des Prés"));
    QVERIFY(sheet("Ecoles", "140").contains(">École des Prés</VAL>"));
    QCOMPARE(int(post({{"ACTION", "Recherche!NAME=Ecoles!FILTER_EXTENT=650000@6854950@10000@16100"}}).count("<ITEM>")),
             schools);
    // Installed here so that the map is really drawn, from a ground that now holds an object
    // without vertices; lastPicture shows that a picture came out of it.
    FakeMapImages images(*m_server);
    images.install();
    QVERIFY(post({{"ACTION", "BuildMap!EMPRISE=650000@6860000@4000@3000!OUTPUTSIZE=400@300"}}).contains("<MAP>"));
    QCOMPARE(images.lastPicture().size(), QSize(400, 300));
}

namespace {
// Builds the client's geometry text with one polygon and the other shape kinds left empty. Each
// vertex is x,y with one decimal, followed by a space: (653000, 6863000) becomes
// "653000.0,6863000.0 ". Coordinates finer than a tenth would be rounded and no longer compare
// equal afterwards.
QString polygonText(const QString& id, const QList<QPointF>& points)
{
    QString vertices;
    for (const QPointF& p : points)
        vertices += QString::number(p.x(), 'f', 1) + ',' + QString::number(p.y(), 'f', 1) + ' ';
    return "RECTANGLES:ELLIPSES:POLYGONES:NOSHAPE@" + id + "@" + vertices + ":POINTS:LIGNES:TEXT:HTMLTEXT:";
}
} // namespace

void TestFakeServerState::aGeometryEditLandsOnTheGround_data()
{
    QTest::addColumn<bool>("versioned");
    QTest::newRow("validated online") << false;
    QTest::newRow("sent from the pending list, versioned") << true;
}

void TestFakeServerState::aGeometryEditLandsOnTheGround()
{
    QFETCH(bool, versioned);
    const QList<QPointF> drawn{{653000, 6863000}, {653200, 6863000}, {653100, 6863150}};
    const QList<QPointF> moved{{651000, 6861000}, {651600, 6861000}, {651600, 6861600}, {651000, 6861600}};
    // A new shape goes under -1, since the server gives the real id. An existing one is named by
    // its id before the underscore: 1_0 is parcel 1, and 2_0 below is parcel 2.
    const QString added = polygonText("-1", drawn);
    const QString edited = polygonText("1_0", moved);
    QString newId;
    if (versioned) {
        // Two steps: the geometry is answered with the number of a modification, 500, and the
        // attributes are then sent for that number rather than for a parcel id.
        const QByteArray answer = plugin("ValidateGeo", {{"name", "Parcelles"}, {"EMPRISE", "650000@6860000@10000@6000"},
                                                         {"ADDED", added}, {"DELETED", "2_0"}, {"EDITED", edited}});
        QVERIFY2(answer.contains("<modification id=\"500\"/>"), answer.constData());
        QVERIFY(plugin("ValidateAlpha", {{"updateFields", "NOM=AB 200!SURFACE=30000"}, {"name", "Parcelles"},
                                         {"modifId", "500"}})
                    .contains("<status code=\"0\""));
        // An attribute request for a modification the server never gave.
        QVERIFY(plugin("ValidateAlpha", {{"updateFields", "NOM=X"}, {"name", "Parcelles"}, {"modifId", "777"}})
                    .contains("<status code=\"3\""));
    } else {
        // Online, the three geometry lists are arguments inside ACTION, and the answer gives the
        // new parcel's id, which the attribute request below has to name.
        const QByteArray answer = post({{"ACTION", "EditionTool!MODIFNAME=Parcelles!ADDED=" + added + "!EDITED=" + edited
                                                       + "!DELETED=2_0!SELECTION!EMPRISE=650000@6860000@10000@6000"}});
        const qsizetype at = answer.indexOf("<ADDED><SHAPE><ID>");
        QVERIFY2(at >= 0, answer.constData());
        // 18 is the length of the tag text searched for above, so the id begins at at + 18 and
        // ends before the next '<'. With at = 40 and a three-digit id, that is 3 characters from
        // 58, the '<' being at 61.
        newId = QString::fromLatin1(answer.mid(at + 18, answer.indexOf('<', at + 18) - at - 18));
        // The field names carry a layer prefix in this request; on the ground they are stored
        // without it, as NOM and SURFACE.
        QVERIFY(post({{"ACTION", "Geocode!IDGEO=" + newId + "!MODIFNAME=Parcelles!UPDATEINFO=0"},
                      {"Couche_Pellar.NOM", "AB 200"}, {"Couche_Pellar.SURFACE", "30000"}, {"XSL", "null"}})
                    .contains("<VALUE>Success</VALUE>"));
    }
    // The new parcel is on the ground where it was drawn, with its attributes and label.
    const QList<GroundObject> parcels = m_server->ground().objects("Parcelles");
    // Looked up by its attribute, because the versioned answer was read for a modification number
    // and not for a parcel id.
    const auto found = std::find_if(parcels.cbegin(), parcels.cend(), [](const GroundObject& o) {
        return o.attributes.value("NOM") == QLatin1String("AB 200");
    });
    QVERIFY(found != parcels.cend());
    // newId stays empty when versioned, as there is then no id to compare.
    QVERIFY(newId.isEmpty() || found->id == newId);
    QCOMPARE(found->name, QStringLiteral("AB 200"));
    QCOMPARE(found->kind, 2);
    QCOMPARE(found->parts, QList<QList<QPointF>>{drawn});
    QCOMPARE(found->attributes.value("SURFACE"), QStringLiteral("30000"));
    // The moved parcel keeps its attributes; the deleted one is gone.
    QCOMPARE(m_server->ground().object("Parcelles", "1")->parts, QList<QList<QPointF>>{moved});
    QCOMPARE(m_server->ground().object("Parcelles", "1")->attributes,
             SampleGround::initial().object("Parcelles", "1")->attributes);
    QVERIFY(!m_server->ground().object("Parcelles", "2"));
    // What the editable layer loads next.
    const QByteArray layer = post({{"ACTION", "EditLayer!NAME=Parcelles!EMPRISE=650000@6860000@10000@6000"}});
    QVERIFY(layer.contains("<o id=\"" + found->id.toUtf8() + "\""));
    // orig is the first vertex counted from the corner of the asked extent: 651000 - 650000 and
    // 6861000 - 6860000. coord then gives each further vertex as a step from the one before: 600
    // east, 600 north, 600 back west.
    QVERIFY(layer.contains("orig=\"1000,1000\" coord=\"600,0,0,600,-600,0\""));
    QVERIFY(!layer.contains("<o id=\"2\""));
    // The parcel's own sheet still shows its record.
    QVERIFY(sheet("Parcelles", "1").contains(">AB 101</VAL>"));
}

void TestFakeServerState::anUnreadableGeometryChangesNothing_data()
{
    QTest::addColumn<bool>("versioned");
    QTest::addColumn<QString>("added");
    QTest::newRow("a vertex that is not a number") << false << "POLYGONES:NOSHAPE@-1@651000,x 651100,6861000 :";
    // Qt's text conversion reads nan and inf as numbers, so a check of the conversion alone would
    // let them in.
    QTest::newRow("a coordinate that is not finite") << false << "POLYGONES:NOSHAPE@-1@nan,6861000 651100,inf :";
    QTest::newRow("a shape without vertices") << false << "POLYGONES:NOSHAPE@-1@ :";
    QTest::newRow("a point without its place") << false << "POINTS:NOSHAPE@-1@cx=651000:";
    // 1e999 is beyond the range of a double, about 1.8e308.
    QTest::newRow("versioned, a coordinate that is not finite") << true << "POLYGONES:NOSHAPE@-1@1e999,6861000 :";
    QTest::newRow("versioned, an object that is not a number") << true << "POLYGONES:NOSHAPE@a@651000,6861000 :";
}

void TestFakeServerState::anUnreadableGeometryChangesNothing()
{
    QFETCH(bool, versioned);
    QFETCH(QString, added);
    const quint64 version = m_server->ground().version();
    // Each request also deletes parcel 1, which is readable by itself. The parcel must stay: one
    // unreadable shape refuses the whole request, not just its own part.
    const QByteArray answer =
        versioned ? plugin("ValidateGeo", {{"name", "Parcelles"}, {"ADDED", added}, {"DELETED", "1_0"}, {"EDITED", ""}})
                  : post({{"ACTION", "EditionTool!MODIFNAME=Parcelles!ADDED=" + added + "!EDITED=!DELETED=1_0!SELECTION"}});
    QVERIFY2(answer.contains(versioned ? "<status code=\"2\"" : "<ERROR code=\"2\""), answer.constData());
    QCOMPARE(m_server->ground().version(), version);
    QVERIFY(m_server->ground().object("Parcelles", "1"));
    // Another layer than the editable one is refused as well.
    QVERIFY(plugin("ValidateGeo", {{"name", "Ecoles"}, {"ADDED", ""}, {"DELETED", "12_0"}}).contains("<status code=\"2\""));
    QVERIFY(m_server->ground().object("Ecoles", "12"));
}

bool TestFakeServerState::upload(const QString& folder, const QString& name, const QByteArray& data)
{
    auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    const auto field = [multiPart](const QByteArray &name, const QByteArray &value) { addFormField(multiPart, name, value); };
    field("uploadDir", folder.toUtf8());
    // The server stores the file as fileName + "." + ext, so 12_1700000000000 becomes
    // 12_1700000000000.jpg; the photo.jpg given with the file part below is only the client's name
    // for it.
    field("fileName", name.toUtf8());
    field("ext", "jpg");
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentTypeHeader, "image/jpeg");
    file.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"myfile\"; filename=\"photo.jpg\"");
    file.setBody(data);
    multiPart->append(file);
    QNetworkReply* reply = m_network.post(QNetworkRequest(m_server->uploadUrl()), multiPart);
    // The network manager does not take the parts over, and they must outlive the sending, so the
    // reply owns them and deletes them with itself.
    multiPart->setParent(reply);
    QSignalSpy done(reply, &QNetworkReply::finished);
    const bool ok = done.wait(5000) && reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    return ok;
}

QByteArray TestFakeServerState::fetch(const QUrl& url)
{
    QNetworkReply* reply = m_network.get(QNetworkRequest(url));
    return replyBody(reply);
}

void TestFakeServerState::anUploadedPhotoIsInItsFolderOnce()
{
    // Uploads name the folder by its full path on the server's disk, while the plugin lists it by
    // the path below that root.
    const QString photos = FakeMultimedia::DISK_PATH + QStringLiteral("/Ecoles/12/photos");
    const Pairs content{{"ACTION", "Plugin!NAME=" + FakeMultimedia::ACTION}, {"PLUGIN_ACTION", "GetDirectoryContent"},
                        {"directoryPath", "Ecoles/12/photos"}};
    // The folder may already hold photos, so the later count is relative to this one.
    const int sample = int(post(content).count("<file "));
    // The same photo sent twice (an answer lost, say) is one file: the last one sent.
    QVERIFY(upload(photos, "12_1700000000000", "first"));
    QVERIFY(upload(photos, "12_1700000000000", "second"));
    const QByteArray listed = post(content);
    QCOMPARE(int(listed.count("<file ")), sample + 1);
    const QRegularExpression remote(QStringLiteral("label=\"12_1700000000000.jpg\" remotepath=\"([^\"]+)\""));
    const QRegularExpressionMatch match = remote.match(QString::fromUtf8(listed));
    QVERIFY2(match.hasMatch(), listed.constData());
    // The second body proves that the repeat replaced the first file rather than being dropped.
    QCOMPARE(fetch(QUrl(match.captured(1))), QByteArray("second"));

    // Sent to the school's own folder, as offline work does: that folder comes first, with the photo.
    const Pairs folders{{"ACTION", "Plugin!NAME=" + FakeMultimedia::ACTION}, {"PLUGIN_ACTION", "GetDirectories"},
                        {"idMultimedia", "Ecoles/12"}};
    QVERIFY(post(folders).contains("<dir name=\"photos\" relativepath=\"12/photos\""));
    QVERIFY(upload(FakeMultimedia::DISK_PATH + QStringLiteral("/Ecoles/12"), "12_1700000000001", "offline"));
    const QByteArray listedFolders = post(folders);
    // The outer and inner elements are matched together, since their order is the point: the
    // folder 12 has to follow the opening tag directly, ahead of photos.
    QVERIFY2(listedFolders.contains("<dir name=\"Ecoles/12\"><dir name=\"12\" relativepath=\"12\""),
             listedFolders.constData());
    const QByteArray own = post({{"ACTION", "Plugin!NAME=" + FakeMultimedia::ACTION},
                                 {"PLUGIN_ACTION", "GetDirectoryContent"}, {"directoryPath", "Ecoles/12"}});
    QCOMPARE(int(own.count("<file ")), 1);
    QVERIFY(own.contains("label=\"12_1700000000001.jpg\""));
    // Another school's folders are not changed by it.
    QVERIFY(!post({{"ACTION", "Plugin!NAME=" + FakeMultimedia::ACTION}, {"PLUGIN_ACTION", "GetDirectories"},
                   {"idMultimedia", "Ecoles/13"}})
                 .contains("relativepath=\"13\""));
}

void TestFakeServerState::aPhotoRegisteredTwiceIsOneRecord()
{
    // The order of this list matters to the test: the file name sits at index 4 and is replaced
    // there further down.
    const Pairs registration{{"ACTION", "Plugin!NAME=" + FakeMultimediaPlugin::DB_ACTION},
                             {"PLUGIN_ACTION", "DBUpload"}, {"infoName", "Classes"}, {"refValue", "CP A"},
                             {"filesName", "cpa.jpg"}, {"imgUrl", "/data/multimedia/classes/"}};
    const QByteArray first = post(registration);
    // The first registration gets 100, and the repeat gets the same number back, so a client that
    // lost the answer can ask again and still learn its record.
    QVERIFY2(first.contains("<element id=\"100\"/>"), first.constData());
    QVERIFY(post(registration).contains("<element id=\"100\"/>"));
    const QByteArray listed = post({{"ACTION", "Plugin!NAME=" + FakeMultimediaPlugin::DB_ACTION},
                                    {"PLUGIN_ACTION", "DBGetImageList"}, {"infoName", "Classes"}, {"refValue", "CP A"}});
    QCOMPARE(int(listed.count("<file ")), 1);
    // Its record exists: its attributes can be saved on it, once.
    QVERIFY(post({{"ACTION", "Update"}, {"IDFIELD", "100"}, {"INFONAME", "Classes"}, {"NOM_CLASSE", "CP A"}})
                .contains("<CODE>1</CODE>"));
    // Another file is another record.
    Pairs other = registration;
    other[4].second = QStringLiteral("cpa2.jpg");
    QVERIFY(post(other).contains("<element id=\"101\"/>"));
}

void TestFakeServerState::hostileBodiesGetAnAnswer()
{
    // Each changing command as the client sends it, then mangled: the server answers every one.
    const QList<QByteArray> samples{
        "USER=demo!D3M0S3SS10N&ACTION=Update&IDFIELD=12&INFONAME=Ecoles&NOM=%C3%89cole&EFFECTIF=230",
        "USER=demo!D3M0S3SS10N&ACTION=AddRecordAlpha!INFONAME%3DClasses&NOM_CLASSE=CP&ELEVES=2&ID_ECOLE=12",
        "USER=demo!D3M0S3SS10N&ACTION=EditionTool!MODIFNAME%3DParcelles!ADDED%3DPOLYGONES%3ANOSHAPE%40-1%40651000%2C"
        "6861000%20651100%2C6861000%20651100%2C6861100%20%3A!EDITED%3D!DELETED%3D2_0!SELECTION",
        "USER=demo!D3M0S3SS10N&ACTION=Geocode!IDGEO%3D1!MODIFNAME%3DParcelles!UPDATEINFO%3D0&Couche_Pellar.NOM=AB",
        "USER=demo!D3M0S3SS10N&ACTION=Plugin!NAME%3DDataVersioning.modification&PLUGIN_ACTION=ValidateGeo"
        "&name=Parcelles&ADDED=POLYGONES%3ANOSHAPE%40-1%40651000%2C6861000%20%3A&DELETED=1_0&EDITED=",
        "USER=demo!D3M0S3SS10N&ACTION=Plugin!NAME%3DDataVersioning.modification&PLUGIN_ACTION=ValidateInfo"
        "&updateFields=NOM%3DX!EFFECTIF%3D3&name=Ecoles&alphaJ=12",
        "USER=demo!D3M0S3SS10N&ACTION=Plugin!NAME%3DDataVersioning.modification&PLUGIN_ACTION=ValidateAlpha"
        "&updateFields=NOM%3DX&name=Parcelles&modifId=500",
        "USER=demo!D3M0S3SS10N&ACTION=Plugin!NAME%3DMultimediaBrowserDB.OpenMultimediaBrowserDB&PLUGIN_ACTION="
        "DBUpload&infoName=Classes&refValue=CP%20A&filesName=a.jpg&imgUrl=%2Fdata%2F",
        "USER=demo!D3M0S3SS10N&ACTION=Plugin!NAME%3DMultimediaBrowser.OpenMultimediaBrowser&PLUGIN_ACTION="
        "GetDirectoryContent&directoryPath=Ecoles%2F12%2Fphotos",
        "USER=demo!D3M0S3SS10N&ACTION=EditLayer!NAME%3DParcelles!EMPRISE%3D650000%406860000%4010000%406000",
        "USER=demo!D3M0S3SS10N&ACTION=GetInfo!EMPRISE%3DALL!INFONAME%3DEcoles!IDENT%3D12",
        "USER=demo!D3M0S3SS10N&ACTION=Recherche!NAME%3DEcoles!FILTER_EXTENT%3D651000%406861000%40500%401000"};
    // Twelve samples with 60 variants each make 720 requests to one server, so the state left by
    // one is what the next one meets.
    for (const QByteArray& sample : samples) {
        XmlMutator mutator(sample);
        for (int i = 0; i < 60; ++i) {
            const QByteArray body = mutator.next();
            const QByteArray answer = postRaw(body);
            // replyBody gives the word timeout when nothing comes. The body is printed on failure,
            // so the request that caused it can be sent again.
            QVERIFY2(answer != "timeout" && !answer.isEmpty(), body.constData());
            // The port request (no command word left) is the one plain-text answer.
            if (answer == FakeCommandAnswers::PORT_ANSWER)
                continue;
            // Only the form is checked: what a mangled command should answer cannot be known here,
            // but it has to parse to the end.
            QXmlStreamReader reader(answer);
            while (!reader.atEnd())
                reader.readNext();
            QVERIFY2(!reader.hasError(), (body + " -> " + answer.left(200)).constData());
        }
    }
    // Still a peer: the school's sheet answers.
    QVERIFY(sheet("Ecoles", "12").contains("<INFOSHEET>"));
}

void TestFakeServerState::aTextNoAnswerCanCarryIsRefused()
{
    // Characters XML cannot carry: refused, so they never break the answers that would show them.
    const QString unfit = QStringLiteral("A\x01B\x1F<&>");
    // XML 1.0 has no way to write most control characters below U+0020, even as references, while
    // < and & can be escaped. The refusal is therefore needed at the save: once stored, the text
    // would make later answers unreadable.
    QVERIFY(post({{"ACTION", "Update"}, {"IDFIELD", "12"}, {"INFONAME", "Ecoles"}, {"NOM", unfit}}).contains("<CODE>0</CODE>"));
    QVERIFY(post({{"ACTION", "Geocode!IDGEO=1!MODIFNAME=Parcelles!UPDATEINFO=0"}, {"Couche_Pellar.NUMERO", unfit}})
                .contains("<VALUE>Valeur illisible</VALUE>"));
    QVERIFY(plugin("ValidateInfo", {{"updateFields", "NOM=" + unfit}, {"name", "Ecoles"}, {"alphaJ", "12"}})
                .contains("<status code=\"2\""));
    QVERIFY(sheet("Parcelles", "1").contains(">AB 101</VAL>"));
    // The two kinds of answer that would show the school's name, had it been stored, still parse.
    for (const QByteArray& answer : {sheet("Ecoles", "12"), post({{"ACTION", "Recherche!NAME=Adresse"}, {"ADRESSE", "rue"}})}) {
        QXmlStreamReader reader(answer);
        while (!reader.atEnd())
            reader.readNext();
        QVERIFY2(!reader.hasError(), answer.constData());
    }
}

QTEST_GUILESS_MAIN(TestFakeServerState)
#include "tst_FakeServerState.moc"
