#pragma once

#include "plugins/multimedia/MultimediaCarouselEntry.h"

#include "protocol/ui/PopUpBase.h"
#include "protocol/model/SearchResultModel.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

class BasicButton;
class FicheInfo;
class HostResizeEvent;
class MBControllerBase;
class MultimediaImageRenderer;
class OrvikMobileGP;
class QStackedWidget;
class QToolButton;

// The full-screen viewer of a strip: one element at a time, previous/next,
// its metadata sheet, saving to the gallery, opening the file on the device,
// deleting it after a confirmation.
class MultimediaPopUp : public PopUpBase {
    Q_OBJECT
public:
    static inline const QString TEMP_FOLDER = QStringLiteral("orvik-mobile-temp");
    static inline const QString NO_SHEET_TEXT =
        QStringLiteral("Impossible de déterminer la fiche d'information associée à cet élément");
    static inline const QString SAVED_TEXT = QStringLiteral("Image enregistrée dans la gallerie");
    static inline const QString SAVE_ERROR_TEXT = QStringLiteral("Erreur lors de l'enregistrement de l'image");
    static inline const QString CONFIRM_TITLE = QStringLiteral("Confirmation");
    static inline const QString CONFIRM_TEXT = QStringLiteral("Etes-vous sûr de vouloir supprimer cette image ?");
    static inline const QString TEMP_WRITE_ERROR = QStringLiteral("Impossible d'écrire le fichier temporaire ");
    static inline const QString OPEN_DOCUMENT_HINT = QStringLiteral("Touchez pour ouvrir le document");

    // Shared by every viewer of the process.
    static inline bool CAN_DELETE = true;
    static inline bool CAN_OPEN_MULTIMEDIA_INFO = false;
    // True from a tap on a strip to the viewer's next back or delete.
    static inline bool IS_POPUP_OPENED = false;

    // The device's photo gallery; none where it accepts no added pictures.
    using GallerySaver = std::function<void(const QImage& image, std::function<void(bool saved)> done)>;
    static void setGallerySaver(GallerySaver saver);
    static const GallerySaver& gallerySaver();
    // Where the temporary folder is made; the documents folder by default.
    static void setDocumentsFolder(const QString& folder);
    static QString documentsFolder();

    explicit MultimediaPopUp(OrvikMobileGP* application = nullptr, QWidget* parent = nullptr);
    ~MultimediaPopUp() override;

    bool isAdmin() const { return m_isAdmin; }
    void setIsAdmin(bool isAdmin);
    MBControllerBase* manager() const { return m_manager; }
    void setManager(MBControllerBase* manager) { m_manager = manager; }
    // The sheet whose strip opened the viewer: the information of an element
    // that names no sheet of its own.
    void setOpenerSheet(const SearchResultModelPtr& sheet) { m_openerSheet = sheet; }
    const SearchResultModelPtr& openerSheet() const { return m_openerSheet; }
    void setDataProvider(const QList<MultimediaCarouselEntry>& entries, const MultimediaCarouselEntry& tapped);
    void setInitialIndex(int index);

    const QList<MultimediaCarouselEntry>& entries() const { return m_entries; }
    int selectedIndex() const { return m_selectedIndex; }
    bool infoMode() const { return m_infoMode; }

    // The controls.
    void back();
    void previous();
    void next();
    void toggleInfoMode();
    void saveToGallery();
    void openFile();
    void askDelete();
    // The confirmation's answer ("ok" deletes).
    void deleteConfirmed(const QString& answer);

    // The name of a stored file in the temporary folder, never empty, "." or "..".
    static QString temporaryFileName(const QString& localPath);
    // An element shown by its name and file-type icon rather than as a picture
    // (office documents, videos, other files).
    static bool isDocument(const MultimediaCarouselEntry& element);
    // The name shown for a document: its label, else the last part of its path.
    static QString documentName(const MultimediaCarouselEntry& element);

    MultimediaImageRenderer* pictureArea() const { return m_picture; }
    FicheInfo* sheetArea() const { return m_sheet; }
    // Shows a document's icon and name; a tap opens it with the device.
    QToolButton* documentArea() const { return m_document; }
    BasicButton* previousButton() const { return m_previous; }
    BasicButton* nextButton() const { return m_next; }
    BasicButton* infoButton() const { return m_info; }
    BasicButton* saveButton() const { return m_save; }
    BasicButton* openButton() const { return m_open; }
    BasicButton* deleteButton() const { return m_delete; }

signals:
    void hidden();

protected:
    void opened() override;

private:
    void build();
    void showElement(int index);
    void showMetadataSheet();
    void updateControls();
    void fitToHost();
    void onHostResize(HostResizeEvent& event);
    std::optional<MultimediaCarouselEntry> selected() const;

    OrvikMobileGP* m_application;
    QPointer<MBControllerBase> m_manager;
    SearchResultModelPtr m_openerSheet;
    bool m_isAdmin = false;
    bool m_infoMode = false;
    int m_selectedIndex = -1;
    QList<MultimediaCarouselEntry> m_entries;

    QStackedWidget* m_areas = nullptr;
    MultimediaImageRenderer* m_picture = nullptr;
    FicheInfo* m_sheet = nullptr;
    QToolButton* m_document = nullptr;
    BasicButton* m_back = nullptr;
    BasicButton* m_previous = nullptr;
    BasicButton* m_next = nullptr;
    BasicButton* m_info = nullptr;
    BasicButton* m_save = nullptr;
    BasicButton* m_open = nullptr;
    BasicButton* m_delete = nullptr;
};
