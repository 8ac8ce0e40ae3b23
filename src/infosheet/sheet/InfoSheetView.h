#pragma once

#include "app/shell/View.h"
#include "protocol/events/EventDispatcher.h"
#include "protocol/model/SearchResultModel.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class ApplicationTheme;
class BackButton;
class Event;
class FicheInfo;
class FicheInfoEvent;
class IFicheInfo;
class IFicheInfoManager;
class IProxSearchManager;
class NavigationEvent;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The screen of one map object's information sheet: two header lines that
// describe the object, a links area and one sheet body, into which the
// sheet manager loads the sheet; back, close, edit, delete, validate and
// cancel in the action bar. While it is the shown sheet screen it supplies its
// body to every sheet request that comes without one, and turns the
// navigation requests of joined tables into new sheet screens.
// Its data is the object (SearchResultModelPtr) or, for a joined record, the
// record made by navigationData().
class InfoSheetView : public View {
    Q_OBJECT
public:
    static inline const QString DELETE_TITLE = QStringLiteral("Confirmation");
    static inline const QString DELETE_TEXT = QStringLiteral("Etes vous sûr de vouloir supprimer cet élément?");
    static inline const QString DELETE_UNAVAILABLE_TEXT
        = QStringLiteral("La suppression de cet élément n'est pas disponible");
    static inline const QString NO_INFO_NAME_LOG = QStringLiteral("Impossible de déterminer le nom de la fiche info");
    static inline const QString DEFAULT_LINK_LABEL = QStringLiteral("En savoir plus...");
    // The keys of a joined record's navigation data.
    static inline const QString DATA_SRM = QStringLiteral("srm");
    static inline const QString DATA_OPENER = QStringLiteral("opener");
    // The edition flag in a navigation context.
    static inline const QString CONTEXT_IS_EDITION = QStringLiteral("isEdition");
    // Above the manager's own view factory.
    static constexpr int GET_VIEW_PRIORITY = 3;
    static inline const QColor DEFAULT_GRADIENT_COLOR1 = QColor(0xF4F6F6);
    static inline const QColor DEFAULT_GRADIENT_COLOR2 = QColor(0xD9DEDE);
    // Class-wide settings, unset by default: an icon in place of the edit
    // button's, and the edit button hidden.
    static inline QIcon INFO_EDIT_ICON_OVERRIDE;
    static inline bool INFO_ICON_HIDDEN_OVERRIDE = false;

    // What the screen works with, taken from the application object.
    struct Services {
        std::function<IFicheInfoManager*()> ficheInfoManager;
        std::function<const ApplicationTheme*()> applicationTheme;
        // Opens an accepted link of the links area; the device's browser by default.
        std::function<bool(const QString&)> openLink;
        // Reset after a deletion; none when the run has no proximity searches.
        std::function<IProxSearchManager*()> proxSearchManager;
    };

    // `context` is the navigation context handed on with GET_INFO_SHEET.
    InfoSheetView(Services services, QVariant context, QWidget* parent = nullptr);
    ~InfoSheetView() override;

    // The navigation data of a joined record opened from `opener`.
    static QVariant navigationData(const SearchResultModelPtr& srm, IFicheInfo* opener);

    SearchResultModelPtr srm() const { return m_srm; }
    // Fills the header; an empty value changes nothing.
    void setSrm(const SearchResultModelPtr& srm);
    const QVariant& context() const { return m_context; }

    // The main vertical group; plugins insert their parts at position 1.
    QWidget* mainContainer() const { return m_mainContainer; }
    QVBoxLayout* mainContainerLayout() const { return m_mainLayout; }
    QWidget* topContainer() const { return m_topContainer; }
    QWidget* headerContainer() const { return m_headerContainer; }
    QLabel* labelChamp1() const { return m_labelChamp1; }
    QLabel* labelChamp2() const { return m_labelChamp2; }
    QWidget* linkContainer() const { return m_linkContainer; }
    FicheInfo* ficheInfo() const { return m_ficheInfo; }
    QColor gradientColor1() const { return m_gradientColor1; }
    QColor gradientColor2() const { return m_gradientColor2; }

    BackButton* backButton() const { return m_backButton; }
    QPushButton* closeButton() const { return m_closeButton; }
    QPushButton* editionButton() const { return m_editionButton; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    QPushButton* validButton() const { return m_validButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

    // Empties the links area.
    void resetLinks();
    // A button of the links area; an empty link does nothing when tapped.
    void addLink(const QString& link, const QString& label);

    // What the buttons do.
    void close();
    void edit();
    void validate();
    void askDeletion();
    void cancel();

    // The back key cancels an edit rather than leaving the screen.
    bool backKeyPressed() override;

    // True while the screen holds its listeners on the manager.
    bool isListening() const { return m_listening; }

signals:
    void srmChanged();

protected:
    void activated() override;
    void deactivated() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void creationComplete();
    void listen(bool on);
    IFicheInfoManager* manager() const;
    void onGetView(FicheInfoEvent& event);
    void onGoToView(NavigationEvent& event);
    void onAddLink(Event& event);
    void onDeletionAnswer(const QString& answer);
    void openLink(const QString& link);
    void showButtons();
    void disposeElements();

    Services m_services;
    QVariant m_context;
    SearchResultModelPtr m_srm;
    QWidget* m_mainContainer;
    QVBoxLayout* m_mainLayout;
    QWidget* m_topContainer;
    QWidget* m_headerContainer;
    QLabel* m_labelChamp1;
    QLabel* m_labelChamp2;
    QWidget* m_linkContainer;
    QVBoxLayout* m_linkLayout;
    FicheInfo* m_ficheInfo;
    BackButton* m_backButton;
    QPushButton* m_closeButton;
    QPushButton* m_editionButton;
    QPushButton* m_deleteButton;
    QPushButton* m_validButton;
    QPushButton* m_cancelButton;
    QColor m_gradientColor1 = DEFAULT_GRADIENT_COLOR1;
    QColor m_gradientColor2 = DEFAULT_GRADIENT_COLOR2;
    QPointer<IFicheInfoManager> m_listenedManager;
    bool m_created = false;
    bool m_listening = false;
};
