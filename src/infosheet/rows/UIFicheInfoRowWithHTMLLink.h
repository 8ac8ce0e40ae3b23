#pragma once

#include "infosheet/rows/UIFicheInfoRowBase.h"

#include "protocol/ui/BasicButton.h"
#include "protocol/ui/SimpleConfirmPopUp.h"

#include <QPointer>

#include <functional>

// A field that carries a link, shown as a button "Lien". A tap asks for the
// sheet's PDF export, opens a file of the documents folder in the device's
// viewer, or, once the user confirms, opens a web, mail or phone link.
class UIFicheInfoRowWithHTMLLink : public UIFicheInfoRowBase {
    Q_OBJECT
public:
    static inline const QString BUTTON_LABEL = QStringLiteral("Lien");
    static inline const QString FILE_PREFIX = QStringLiteral("file://");
    static inline const QString EXPORT_PDF_FUNCTION = QStringLiteral("exportPDF");
    static inline const QString CONFIRM_TITLE = QStringLiteral("Confirmation");
    static inline const QString CONFIRM_TEXT = QStringLiteral("Etes vous sûr de vouloir ouvrir ");
    static inline const QString REFUSED_LINK_TOAST = QStringLiteral("Ce lien ne peut pas être ouvert");

    // What a tap on the link does.
    enum class LinkForm { None, PdfExport, LocalFile, Browser };

    explicit UIFicheInfoRowWithHTMLLink(QObject* parent = nullptr);
    ~UIFicheInfoRowWithHTMLLink() override;

    void loadXML(const pugi::xml_node& node) override;
    QVariantList getValues() const override;
    void setValues(const QVariantList& values) override;

    const QString& linkValue() const { return m_linkValue; }
    void setLinkValue(const QString& link) { m_linkValue = link; }

    // The button; none when the link is empty.
    BasicButton* linkButton() const { return m_button; }
    // The open confirmation, while it is shown.
    SimpleConfirmPopUp* confirmPopUp() const { return m_confirm; }

    // Acts on the link as a tap on the button does.
    void openLink();

    static LinkForm linkForm(const QString& link);
    // The name the confirmation shows: the host of a scheme://host/... link,
    // else the whole link.
    static QString shownName(const QString& link);
    // The file a "file://" link names inside the documents folder, or an
    // empty text when there is none there (also for paths leading out of it).
    static QString localFilePath(const QString& link);
    // The file handed to the viewer: the file itself, or for a path with a
    // blank, a copy in the documents folder named after the path.
    static QString viewerFile(const QString& filePath);

    // Opens a local file in the device's viewer; the program installs the
    // application's document launcher.
    using DocLauncher = std::function<void(const QString& file)>;
    static void setDocLauncher(DocLauncher launcher);

private:
    void askForExport();
    void openLocalFile();
    void confirmBrowserLink();

    QString m_linkValue = QStringLiteral("");
    QPointer<BasicButton> m_button;
    QPointer<SimpleConfirmPopUp> m_confirm;
};
