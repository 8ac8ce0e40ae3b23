/*
 * Runs theme XML through ApplicationTheme against a local FakeServer and checks the section
 * objects, the converted option values, the shared colours and factors, and the announced events.
 * The init slot builds a fresh application and theme and puts the shared statics back to known
 * values, then loadTheme serves a body and applies it. The mapping table reads its options by a
 * "SECTION.property" path through Qt meta data, while the other tests use the accessors directly.
 * Much of the result lands in statics that outlive the theme object, so a test that depends on a
 * starting value must have it set before the load.
 */
#include "../protocol/PopUpTestApplication.h"
#include "AppTestSupport.h"

#include "FakeServer.h"
#include "app/config/ApplicationTheme.h"
#include "app/config/CapabilitiesConfig.h"
#include "mapcore/tools/AllInOneTool.h"
#include "mapcore/tools/LongPressInfoTool.h"
#include "mapcore/tools/PanAndPinchMappingTool.h"
#include "protocol/ui/BasicPopUp.h"
#include "protocol/util/ColorUtils.h"
#include "protocol/net/RequestManager.h"
#include "storage/stores/StorageEnvironment.h"

#include <QMetaProperty>
#include <QtTest>

#include <cmath>

namespace {

// Lies below the "/t/" base URL that init gives the theme, so the two have to change together.
const QString THEME_FILE = QStringLiteral("/t/xml/theme.xml");

// The option object of a section, as the theme holds it, with its meta data.
struct Section {
    // Both pointers are null for an unknown section. The object is borrowed from the theme and is
    // valid only as long as the theme keeps that section.
    const QMetaObject* meta = nullptr;
    const void* object = nullptr;
};

// Turns the XML element name into the matching accessor of the theme. An unknown name gives an
// empty Section, but a known section that the theme has not built gives meta data with a null
// object. Callers therefore have to test the object, not the meta data.
Section section(const ApplicationTheme& theme, const QString& name)
{
    // The parameter is a pointer to const, so both the pointer and the const are stripped to reach
    // the class whose staticMetaObject describes the fields. A new section needs just one more
    // line below, provided its class has Qt meta data.
    const auto of = [](const auto* object) {
        using T = std::remove_cv_t<std::remove_pointer_t<decltype(object)>>;
        return Section{&T::staticMetaObject, object};
    };
    // APPLICATION and BANNER are parts of the start style and come back by reference, which is why
    // their addresses are taken below. The other names do not touch this pointer.
    const StartStyle* start = theme.startStyle();
    if (name == "ANONYMOUS") return of(theme.anonymousAccount());
    if (name == "INTERFACE") return of(theme.interfaceStyle());
    if (name == "MAPSTYLES") return of(theme.mapStyles());
    if (name == "APPLICATION") return of(&start->applicationStyle());
    if (name == "BANNER") return of(&start->banner());
    if (name == "MINIMAP") return of(theme.miniMapStyle());
    if (name == "CUSTOMHELP") return of(theme.customHelpConfig());
    if (name == "SEARCH") return of(theme.searchPanelConfig());
    if (name == "ACTIONBAR") return of(theme.actionBarConfig());
    if (name == "MAXEXTENT") return of(theme.maxExtentConfig());
    if (name == "CAPABILITIES") return of(theme.capabilitiesConfig());
    return {};
}

// Splits the path at its first dot: "MINIMAP.height" gives the section "MINIMAP" and the property
// "height". A section that is not built and an unknown property both give an invalid QVariant, so
// a mistyped path cannot pass for a default value.
QVariant option(const ApplicationTheme& theme, const QString& path)
{
    const Section s = section(theme, path.section('.', 0, 0));
    if (!s.object)
        return QVariant();
    // The lookup is by exact, case-sensitive name and returns -1 when there is none. Reading "on
    // gadget" takes a plain pointer, so the option classes need not be QObjects.
    const int index = s.meta->indexOfProperty(path.section('.', 1).toUtf8().constData());
    return index < 0 ? QVariant() : s.meta->property(index).readOnGadget(s.object);
}

} // namespace

class TestApplicationTheme : public QObject {
    Q_OBJECT

    FakeServer server;
    // Declared before the theme and released after it in cleanup, so the application outlives the
    // theme.
    std::unique_ptr<PopUpTestApplication> app;
    std::unique_ptr<ApplicationTheme> theme;
    // Lives as long as the test class, so what a load keeps in it, and its offline flag, carry
    // over to the next test.
    MemoryFileStore store;
    QStringList events;

    // Serves the theme, loads it and applies it as the application manager does.
    bool loadTheme(const QByteArray& body) { return loadServedTheme(server, *theme, THEME_FILE, body, &events); }

private slots:
    // The init slot asks the server for its URL, so the server must be listening before the first
    // test. Qt Test runs this slot once, ahead of the first init.
    void initTestCase() { QVERIFY(server.listen()); }
    void init()
    {
        app = std::make_unique<PopUpTestApplication>();
        resetThemeEffects();
        // Loads change these statics: one test leaves 0.6 as the factor, another 0x123456 as the
        // text colour. Fixed values here keep the tests independent of their order.
        ColorUtils::DARKNESS_FACTOR = 0.8;
        ApplicationThemeBase::applicationTextColor = -1;
        DebugLogger::reset();
        RequestManager::IS_ONLINE = true;
        theme = std::make_unique<ApplicationTheme>();
        // The theme gets a plain pointer and the test keeps the store. It has to be set before a
        // load for the store to take part in it.
        theme->setPersistor(&store);
        theme->setAbsoluteUrl(server.url("/t/").toString());
    }
    void cleanup()
    {
        // The theme goes before the application it ran in. Clearing the faults afterwards keeps
        // one that no request used up from hitting the next test.
        theme.reset();
        app.reset();
        server.clearFaults();
    }

    // Attributes, then direct children, converted by the field's type.
    void optionMapping_data()
    {
        // The body holds the sections side by side, without a root element. An empty body stands
        // for a theme without sections.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("# hexadecimal colour") << QByteArray("<ACTIONBAR color=\"#2E6DA4\"/>") << "ACTIONBAR.color"
                                              << QVariant(0x2E6DA4u);
        QTest::newRow("0x hexadecimal colour") << QByteArray("<MINIMAP color=\"0xff00\"/>") << "MINIMAP.color"
                                               << QVariant(0xFF00u);
        // 0xFFFFFFFF is 4294967295, which does not fit the signed text colour. Less 4294967296 it
        // becomes -1, the same value init gives the shared text colour.
        QTest::newRow("eight F wrap to -1") << QByteArray("<APPLICATION textColor=\"0xFFFFFFFF\"/>")
                                            << "APPLICATION.textColor" << QVariant(-1);
        // Leading blanks are skipped, the sign is kept and reading stops at the first character
        // that is no digit, so "  -12px" gives -12.
        QTest::newRow("decimal with blanks and sign") << QByteArray("<MINIMAP height=\"  -12px\"/>")
                                                      << "MINIMAP.height" << QVariant(-12);
        QTest::newRow("no number gives 0") << QByteArray("<MINIMAP width=\"large\"/>") << "MINIMAP.width"
                                           << QVariant(0);
        QTest::newRow("real from the start") << QByteArray("<APPLICATION darknessFactor=\"0.5x\"/>")
                                             << "APPLICATION.darknessFactor" << QVariant(0.5);
        // The brackets and the blanks around a name are dropped and the commas separate, so the
        // text gives three names.
        QTest::newRow("list without brackets and blanks")
            << QByteArray("<CAPABILITIES poiLists=\"[ecoles , mairies,parcs]\"/>") << "CAPABILITIES.poiLists"
            << QVariant(QStringList{"ecoles", "mairies", "parcs"});
        // Splitting an empty text gives one empty entry, not an empty list. Code that tests such a
        // list with isEmpty() will see it as filled.
        QTest::newRow("empty list text") << QByteArray("<CAPABILITIES poiLists=\"\"/>") << "CAPABILITIES.poiLists"
                                         << QVariant(QStringList{""});
        QTest::newRow("flag true") << QByteArray("<CAPABILITIES offline=\"true\"/>") << "CAPABILITIES.offline"
                                   << QVariant(true);
        // The comparison is exact, so "True" counts as false.
        QTest::newRow("flag in capitals is false") << QByteArray("<ANONYMOUS showLoginWindow=\"True\"/>")
                                                   << "ANONYMOUS.showLoginWindow" << QVariant(false);
        QTest::newRow("child wins over attribute")
            << QByteArray("<SEARCH searchPrompt=\"attribut\"><searchPrompt>enfant</searchPrompt></SEARCH>")
            << "SEARCH.searchPrompt" << QVariant(QStringLiteral("enfant"));
        QTest::newRow("empty child gives empty text") << QByteArray("<SEARCH><label/></SEARCH>") << "SEARCH.label"
                                                      << QVariant(QStringLiteral(""));
        // The url element is a grandchild of the section and is not looked at. A null and an empty
        // QString compare as equal, so this row shows only that the deep text was not taken.
        QTest::newRow("deeper elements ignored")
            << QByteArray("<CUSTOMHELP><x><url>http://deep</url></x></CUSTOMHELP>") << "CUSTOMHELP.url"
            << QVariant(QString());
        // The attribute "Height" matches no field, and height stays at its default of 90.
        QTest::newRow("names are case-sensitive") << QByteArray("<MINIMAP Height=\"5\"/>") << "MINIMAP.height"
                                                  << QVariant(90);
        QTest::newRow("missing section keeps defaults") << QByteArray() << "MINIMAP.effectDuration" << QVariant(300);
        QTest::newRow("max extent always built") << QByteArray() << "MAXEXTENT.north" << QVariant(-1.0);
        QTest::newRow("text unchanged") << QByteArray("<BANNER align=\" center \"/>") << "BANNER.align"
                                        << QVariant(QStringLiteral(" center "));
    }
    void optionMapping()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, option);
        QFETCH(QVariant, expected);
        QVERIFY(loadTheme(body));
        // The fetched local variable named option hides the function, so the call needs the
        // leading "::".
        const QVariant value = ::option(*theme, option);
        // Checked before the value, so that a wrong path is reported by its name instead of as a
        // difference in values.
        QVERIFY2(value.isValid(), qPrintable(option));
        QCOMPARE(value, expected);
    }

    // A real option without a readable number becomes NaN, where a whole number becomes 0. The
    // first option holds text that is no number, the second is not given at all. NaN is not equal
    // to itself, so QCOMPARE with an expected NaN would not state this plainly and std::isnan is
    // used.
    void unsetRealIsNotANumber()
    {
        QVERIFY(loadTheme("<MAPSTYLES toolTipPolygonAlpha=\"opaque\"/>"));
        QVERIFY(std::isnan(theme->mapStyles()->toolTipPolygonAlpha));
        QVERIFY(std::isnan(theme->toolTipConfiguration()->toolTipPolygonBorderAlpha()));
    }

    void loadingThenApplying()
    {
        QVERIFY(loadTheme("<COPYRIGHT>© Démo</COPYRIGHT>"
                          "<INTERFACE joinDataValidateContinue=\"fiche1||fiche2\"/>"
                          "<APPLICATION darknessFactor=\"0.6\" themeColor=\"0x112233\"/>"));
        // The comparison covers the order too: the theme is announced as loaded before it is
        // announced as applied.
        QCOMPARE(events, (QStringList{ApplicationThemeBase::THEME_LOADED, ApplicationThemeBase::THEME_APPLIED}));
        QCOMPARE(theme->copyright(), QStringLiteral("© Démo"));
        // The option is one text in the XML, and "||" separates the names of the list made from
        // it.
        QCOMPARE(theme->interfaceStyle()->joinDataValidateContinueInfoNames, (QStringList{"fiche1", "fiche2"}));
        QCOMPARE(ColorUtils::DARKNESS_FACTOR, 0.6);
        QCOMPARE(ApplicationThemeBase::applicationThemeColor, 0x112233u);
        // The body has no BANNER, which is what the theme logs. The number of such lines is left
        // open.
        QVERIFY(loggedCount(ApplicationThemeBase::NO_BANNER_LOG) >= 1);
    }

    // A theme without APPLICATION blackens the colours but not the text.
    void missingSectionsApplyDefaults()
    {
        // Values that differ from the defaults, so that a colour left alone can be told from one
        // that was reset: the selection colour must drop to 0 while the text colour must stay
        // 0x123456.
        ApplicationThemeBase::applicationTextColor = 0x123456;
        ApplicationThemeBase::applicationSelectionColor = 0xABCDEF;
        QVERIFY(loadTheme(QByteArray()));
        QCOMPARE(ApplicationThemeBase::applicationSelectionColor, 0u);
        QCOMPARE(ApplicationThemeBase::applicationThemeColor, 0u);
        QCOMPARE(ApplicationThemeBase::applicationTextColor, 0x123456);
        QCOMPARE(theme->copyright(), QStringLiteral(""));
        // The map styles and the tool tip settings exist even without MAPSTYLES and hold 0, false
        // or NaN. CAPABILITIES and SEARCH are optional, and their accessors return null until a
        // theme has brought them.
        QVERIFY(theme->mapStyles());
        const ToolTipConfiguration* tips = theme->toolTipConfiguration();
        QVERIFY(tips);
        QCOMPARE(tips->toolTipFontSize(), 0u);
        QCOMPARE(tips->toolTipBackgroundColor(), 0u);
        QVERIFY(!tips->toolTipRounded());
        QVERIFY(std::isnan(tips->toolTipPolygonAlpha()));
        QVERIFY(!theme->capabilitiesConfig());
        QVERIFY(!theme->searchPanelConfig());
    }

    void actionBarColour_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<uint>>("given");
        QTest::newRow("colour") << QByteArray("<ACTIONBAR color=\"0x336699\"/>") << QList<uint>{0x336699};
        // A colour of 0 counts as not given, so black cannot be set through this option.
        QTest::newRow("0 leaves it") << QByteArray("<ACTIONBAR color=\"0\"/>") << QList<uint>{};
        QTest::newRow("no section") << QByteArray() << QList<uint>{};
    }
    void actionBarColour()
    {
        QFETCH(QByteArray, body);
        QFETCH(QList<uint>, given);
        QList<uint> colours;
        // Set before the load, because the colour is handed over while the theme is applied. It
        // writes to a local list, so the theme must not be applied again once the test has
        // returned.
        theme->setActionBarColorHandler([&colours](uint colour) { colours << colour; });
        QVERIFY(loadTheme(body));
        QCOMPARE(colours, given);
    }

    // SEARCH and the other optional sections stay from an earlier application;
    // the base sections are rebuilt.
    void secondApplicationKeepsOptionalSections()
    {
        QVERIFY(loadTheme("<SEARCH searchPrompt=\"Adresse\"/><ANONYMOUS defaultUsername=\"anon\"/>"
                          "<INITIALTOOLBAR><item/></INITIALTOOLBAR>"));
        // The toolbar element is present this time but empty, and still does not replace the
        // earlier one: its item is found below.
        QVERIFY(loadTheme("<INITIALTOOLBAR/>"));
        QCOMPARE(theme->searchPanelConfig()->searchPrompt, QStringLiteral("Adresse"));
        // ANONYMOUS is a base section, rebuilt on each application, so "anon" is gone and the name
        // is null again.
        QVERIFY(theme->anonymousAccount()->defaultUsername.isNull());
        QVERIFY(theme->initialToolBar().child("item"));
    }

    void unreadableThemeEndsTheStep_data()
    {
        QTest::addColumn<FakeFault>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << FakeFault::status(404)
                                 << ApplicationThemeBase::UNREACHABLE_MESSAGE + ApplicationThemeBase::CHECK_URL_HINT;
        QTest::newRow("broken") << FakeFault::brokenXml() << ApplicationThemeBase::UNREADABLE_MESSAGE;
    }
    // A theme that cannot be read must still let the start go on: one failure event, one release
    // of the application and one alert with the fitting message.
    void unreadableThemeEndsTheStep()
    {
        QFETCH(FakeFault, fault);
        QFETCH(QString, message);
        int released = 0;
        const auto id = RequestManager::getInstance()->addEventListener(RequestManager::RELEASE_APPLICATION,
                                                                        [&released](Event&) { ++released; });
        server.failNext(fault);
        // True here means that the step has ended, not that the theme was read.
        QVERIFY(loadTheme("<SEARCH/>"));
        // Removed ahead of the comparisons, since a failing one returns at once and the listener
        // refers to the local counter.
        RequestManager::getInstance()->removeEventListener(RequestManager::RELEASE_APPLICATION, id);
        QCOMPARE(events, QStringList{ApplicationThemeBase::THEME_FAILED});
        QCOMPARE(released, 1);
        const QList<PopUpBase*> open = app->host->openPopUps();
        QCOMPARE(open.size(), 1);
        auto* alert = qobject_cast<BasicPopUp*>(open.first());
        QVERIFY(alert);
        QCOMPARE(alert->alertText(), message);
    }

    void offlineThemeFromTheFileStore()
    {
        // This load fills the store. The text "stockée" then exists nowhere else once the served
        // file has been replaced by an empty theme.
        QVERIFY(loadTheme("<SEARCH searchPrompt=\"stockée\"/>"));
        store.offline = true;
        server.setFile(THEME_FILE, "<THEME/>");
        // A new object has no sections from the first load, so a search section can only come from
        // the store.
        theme = std::make_unique<ApplicationTheme>();
        theme->setPersistor(&store);
        theme->setAbsoluteUrl(server.url("/t/").toString());
        // Started directly, because loadTheme would serve a body again. The result arrives later,
        // hence the waiting check below.
        theme->initialize();
        QTRY_VERIFY(theme->searchPanelConfig());
        QCOMPARE(theme->searchPanelConfig()->searchPrompt, QStringLiteral("stockée"));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc code has to be included after
// it.
QTEST_MAIN(TestApplicationTheme)
#include "tst_ApplicationTheme.moc"
