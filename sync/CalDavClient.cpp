/*
 * Talks CalDAV to an account's server: finds its calendar home, lists and changes the task lists
 * there, and reads and writes single tasks. Every request goes through Send, which runs it to its
 * end in a local event loop, bounds its time and size, follows redirects within the server and
 * throws DavError on failure; Expect adds a check of the status. Body writes the XML of requests,
 * and ParseMultistatus turns answers into entries. Hrefs pass through PathOf, which gives one path
 * one spelling, so that paths compare as strings. The server's clock and a refusal of the order
 * property are remembered between calls.
 */
#include "CalDavClient.h"
#include "Tunnel.h"

#include "TaskText.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QSslError>
#include <QTimer>
#include <QUuid>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Sync {

namespace {

constexpr auto Dav = "DAV:";
constexpr auto CalDav = "urn:ietf:params:xml:ns:caldav";
constexpr auto CalServer = "http://calendarserver.org/ns/";
constexpr auto Apple = "http://apple.com/ns/ical/";
// This program's own properties.
constexpr auto Own = "https://plenwick.example/ns/";
// A list's exact name in base64, where the server keeps no property of ours:
// the start of its DAV:comment.
constexpr auto CommentMark = "plenwick-name:";
// Hrefs per calendar-multiget: big enough that a list of a hundred tasks
// costs one request, small enough for any server's body limit and for an
// answer of that many tasks of the largest size read.
constexpr int FetchBatch = 100;
// Send counts its hops from 0, so redirects met on hops 0 to 4 are followed and one met on hop 5
// throws: six requests at the most for one call.
constexpr int MaxRedirects = 5;
// How often a request in flight looks at the cancel flag.
constexpr int CancelPollMs = 100;
// What Qt's network thread hands on of an answer before it is read here;
// what it reads from the server at all is kept in step with what is read
// here by the client's tunnel.
constexpr qint64 ReadAhead = qint64(256) << 10;

// One property of a multistatus response, reduced to what the sync reads.
struct PropValue {
    // Text of nested elements is run together here in document order, the hrefs included, so it is
    // of use for properties that hold a single value.
    QString Text;        // all text inside it
    QStringList Hrefs;   // DAV:href elements inside it
    // Direct children only, against Inside below, which takes every depth. A resourcetype names
    // its kinds as direct children; a privilege set wraps each privilege in an element of its own,
    // so there Inside is the one to ask.
    QStringList Children; // namespace + name of its child elements
    QStringList Inside;   // namespace + name of every element inside it
    QStringList Comps;   // the name attributes of CalDAV comp elements
};
// The few properties of one response, in a list: a listing holds a
// response per task, and a hash per response took most of a listing's
// memory (800 MB for 100,000 tasks).
class PropMap {
public:
    // Linear search, cheap for the handful of properties in a response. The pointer goes into the
    // list's storage, so it must not be kept across an insert. Null means not found, the same
    // value end() gives, which lets callers compare the two as they would with a hash.
    const PropValue *find(const QString &Key) const {
        for (const auto &[Name, Value] : FItems)
            if (Name == Key)
                return &Value;
        return nullptr;
    }
    const PropValue *end() const { return nullptr; }
    bool contains(const QString &Key) const { return find(Key) != nullptr; }
    // Gives an empty value for a property that is absent, so callers that use it cannot tell
    // absent from empty; those that must, use find or contains.
    PropValue value(const QString &Key) const {
        const PropValue *Found = find(Key);
        return Found ? *Found : PropValue();
    }
    // Appends without a look for the same name. If a name comes twice, find gives the first one,
    // where a hash would keep the last.
    void insert(const QString &Key, PropValue Value) { FItems.append({Key, std::move(Value)}); }
    void insert(const PropMap &Other) { FItems.append(Other.FItems); }

private:
    QList<std::pair<QString, PropValue>> FItems;
};
struct DavEntry {
    QString Href;
    // Stays 0 when the response carries no status of its own, as when its statuses stand in
    // propstat elements.
    int Status = 0; // a status of the whole response (sync-collection's 404)
    PropMap Props; // the ones found (propstat 200)
};
struct Multistatus {
    QList<DavEntry> Entries;
    QString SyncToken;
};

// Elements are told apart by namespace and name together.
QString Key(const QXmlStreamReader &Xml) {
    // The prefix plays no part, so a server may write D:href, d:href or a bare href with a default
    // namespace: all give "DAV:href". The helpers below join their two halves the same way and
    // must go on doing so, or no property would be found.
    return Xml.namespaceUri().toString() + Xml.name().toString();
}
QString DavKey(const char *Name) {
    return QLatin1String(Dav) + QLatin1String(Name);
}
QString CalKey(const char *Name) {
    return QLatin1String(CalDav) + QLatin1String(Name);
}
QString CsKey(const char *Name) {
    return QLatin1String(CalServer) + QLatin1String(Name);
}
QString AppleKey(const char *Name) {
    return QLatin1String(Apple) + QLatin1String(Name);
}
QString OwnKey(const char *Name) {
    return QLatin1String(Own) + QLatin1String(Name);
}

// Takes the second word: "HTTP/1.1 404 Not Found" gives 404. A line of one word, or a second word
// that is no number, gives 0, which callers count as not successful.
int StatusCode(const QString &Line) {
    // "HTTP/1.1 200 OK"
    const QStringList Parts = Line.simplified().split(u' ');
    return Parts.size() >= 2 ? Parts[1].toInt() : 0;
}

// Expects the reader on the property's start element and leaves it on the matching end element, so
// that the caller's loop goes on with the next property. Depth counts the elements open inside the
// property, itself not included. A read error ends the loop too, with what was gathered so far;
// ParseMultistatus finds the error at the end.
PropValue ReadProp(QXmlStreamReader &Xml) {
    PropValue Value;
    int Depth = 0;
    while (!Xml.atEnd()) {
        Xml.readNext();
        if (Xml.isStartElement()) {
            ++Depth;
            const QString Name = Key(Xml);
            if (Depth == 1)
                Value.Children << Name;
            Value.Inside << Name;
            if (Xml.namespaceUri() == QLatin1String(CalDav) && Xml.name() == u"comp")
                Value.Comps << Xml.attributes().value(QLatin1String("name")).toString();
            if (Name == DavKey("href")) {
                // This reads past the href's own end element, so the loop never sees it and Depth
                // has to be lowered by hand. Without that the property's own end would be taken
                // for that of a child, and the properties after it would be swallowed.
                const QString Href = Xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                Value.Hrefs << Href;
                Value.Text += Href;
                --Depth;
            }
        } else if (Xml.isEndElement()) {
            // An end element at depth 0 is the property's own.
            if (Depth == 0)
                break;
            --Depth;
        } else if (Xml.isCharacters()) {
            Value.Text += Xml.text();
        }
    }
    return Value;
}

// Properties are gathered apart and joined to the entry once the whole propstat is read, since the
// status that decides about them may come after them. A propstat with another status than 2xx,
// such as the 404 one that names what the server lacks, or with none, leaves nothing in the entry.
void ReadPropstat(QXmlStreamReader &Xml, DavEntry &Entry) {
    PropMap Props;
    int Status = 0;
    while (Xml.readNextStartElement()) {
        const QString Name = Key(Xml);
        if (Name == DavKey("status")) {
            Status = StatusCode(Xml.readElementText());
        } else if (Name == DavKey("prop")) {
            while (Xml.readNextStartElement()) {
                const QString Prop = Key(Xml);
                Props.insert(Prop, ReadProp(Xml));
            }
        } else {
            Xml.skipCurrentElement();
        }
    }
    if (Status / 100 == 2)
        Entry.Props.insert(Props);
}

// Cleans the body with XmlReadable first, so that one control character in one task does not cost
// the whole listing. What names the request in the messages of the errors thrown. Elements that
// are not known are skipped with all they hold.
Multistatus ParseMultistatus(const QByteArray &Body, const QString &What) {
    Multistatus Result;
    QXmlStreamReader Xml(XmlReadable(Body));
    if (!Xml.readNextStartElement() || Key(Xml) != DavKey("multistatus"))
        throw DavError(QCoreApplication::translate(
                           "CalDavClient", "The server's answer to %1 is not a WebDAV multistatus.")
                           .arg(What));
    while (Xml.readNextStartElement()) {
        const QString Name = Key(Xml);
        if (Name == DavKey("response")) {
            DavEntry Entry;
            while (Xml.readNextStartElement()) {
                const QString Part = Key(Xml);
                if (Part == DavKey("href"))
                    Entry.Href = Xml.readElementText().trimmed();
                else if (Part == DavKey("status"))
                    Entry.Status = StatusCode(Xml.readElementText());
                else if (Part == DavKey("propstat"))
                    ReadPropstat(Xml, Entry);
                else
                    Xml.skipCurrentElement();
            }
            Result.Entries << Entry;
        } else if (Name == DavKey("sync-token")) {
            Result.SyncToken = Xml.readElementText().trimmed();
        } else {
            Xml.skipCurrentElement();
        }
    }
    // readNextStartElement returns false both at the end of the root and on an error, so the loop
    // above cannot tell them apart. Without this check an answer cut off midway would pass for a
    // complete, shorter list, and the tasks it lacks would look deleted.
    if (Xml.hasError())
        throw DavError(QCoreApplication::translate("CalDavClient",
                                                   "The server's answer to %1 is not valid XML: %2")
                           .arg(What, Xml.errorString()));
    return Result;
}

// Tab, line feed and carriage return are the only characters below 0x20 that XML 1.0 allows.
// Surrogates and numbers past 0x10FFFF can turn up here through character references.
bool XmlForbidden(char32_t C) {
    return (C < 0x20 && C != u'\t' && C != u'\n' && C != u'\r') || (C >= 0xD800 && C <= 0xDFFF) || C == 0xFFFE ||
           C == 0xFFFF || C > 0x10FFFF;
}

// "&#1;" or "&#x1B;" at From, up to and including its ';': its length and
// the character it names, or 0 when From starts no character reference.
qsizetype CharReference(const QByteArray &Body, qsizetype From, char32_t &C) {
    // Skips "&#", which the caller has seen at From. For "&#x1B;" at 0, the x moves the digits to
    // 3, the value becomes 1 * 16 + 11 = 27, the ';' is at 5, and the length returned is 6.
    qsizetype I = From + 2;
    const bool Hex = I < Body.size() && Body[I] == 'x';
    if (Hex)
        ++I;
    const qsizetype Digits = I;
    quint64 Value = 0;
    for (; I < Body.size() && std::isxdigit(static_cast<unsigned char>(Body[I])); ++I) {
        const char D = Body[I];
        if (!Hex && !std::isdigit(static_cast<unsigned char>(D)))
            return 0;
        // Setting bit 0x20 turns A to F into a to f, so one subtraction serves both cases: 'B'
        // becomes 'b', which gives 11.
        Value = Value * (Hex ? 16 : 10) + quint64(std::isdigit(static_cast<unsigned char>(D)) ? D - '0' : (D | 0x20) - 'a' + 10);
        // Clamping at each digit also keeps the 64-bit value from wrapping round to an allowed
        // character in a reference of very many digits.
        Value = std::min<quint64>(Value, 0x110000); // past the last code point is past it, however long
    }
    // No digits, or no ';' after them: not a reference this function can judge. It is left in the
    // text for the XML reader to accept or reject.
    if (I == Digits || I >= Body.size() || Body[I] != ';')
        return 0;
    C = char32_t(Value);
    return I + 1 - From;
}

} // namespace

// Replaces what XML forbids by U+FFFD, in one pass over the bytes. Unchanged stretches are copied
// in blocks between replacements: in "a&#1;b" the reference at 1 has length 4, so "a" and the
// replacement are appended, Copied becomes 5, and "b" follows at the end. A body with nothing to
// replace is returned as it came, without a copy being built.
QByteArray XmlReadable(const QByteArray &Body) {
    static const QByteArray Replacement = QStringLiteral("\uFFFD").toUtf8();
    static const QByteArray ReplacementReference = "&#xFFFD;";
    QByteArray Result;
    qsizetype Copied = 0; // Body up to here is in Result, or nothing changed yet
    // Must be called with rising positions: it copies all from the last replacement up to At, and
    // nothing before Copied is looked at again. The first call's reserve makes Result non-null,
    // which is how the end of the function knows that something changed.
    const auto Replace = [&](qsizetype At, qsizetype Length, const QByteArray &With) {
        if (Result.isNull())
            Result.reserve(Body.size() + 64);
        Result.append(Body.constData() + Copied, At - Copied);
        Result.append(With);
        Copied = At + Length;
    };
    const auto Skip = [&](qsizetype &I, const char *Open, const char *Close) {
        const qsizetype Length = qsizetype(std::strlen(Open));
        if (Body.size() - I < Length || std::memcmp(Body.constData() + I, Open, size_t(Length)) != 0)
            return false;
        const qsizetype End = Body.indexOf(Close, I);
        I = End < 0 ? Body.size() : End;
        return true;
    };
    for (qsizetype I = 0; I < Body.size(); ++I) {
        const auto Byte = static_cast<unsigned char>(Body[I]);
        // Testing single bytes is enough for control characters: in UTF-8 the bytes of a longer
        // sequence are all 0x80 or above, so a byte below 0x20 is a character of its own.
        if (Byte < 0x20 && XmlForbidden(Byte)) {
            Replace(I, 1, Replacement);
        } else if (Byte == 0xEF && I + 2 < Body.size() && static_cast<unsigned char>(Body[I + 1]) == 0xBF &&
                   (static_cast<unsigned char>(Body[I + 2]) & 0xFE) == 0xBE) {
            Replace(I, 3, Replacement); // U+FFFE, U+FFFF
            // The loop's own step takes the third byte, so two are skipped here.
            I += 2;
        } else if (Byte == '<') {
            // Text inside CDATA sections and comments is read as it stands:
            // no reference there to read. Control bytes in them still go.
            const qsizetype Start = I;
            if (Skip(I, "<![CDATA[", "]]>") || Skip(I, "<!--", "-->")) {
                for (qsizetype J = Start; J < I; ++J)
                    if (static_cast<unsigned char>(Body[J]) < 0x20 && XmlForbidden(static_cast<unsigned char>(Body[J])))
                        Replace(J, 1, Replacement);
                --I;
            }
        } else if (Byte == '&' && I + 1 < Body.size() && Body[I + 1] == '#') {
            char32_t C = 0;
            if (const qsizetype Length = CharReference(Body, I, C); Length > 0 && XmlForbidden(C))
                Replace(I, Length, ReplacementReference);
        }
    }
    if (Result.isNull())
        return Body;
    Result.append(Body.constData() + Copied, Body.size() - Copied);
    return Result;
}

namespace {

// Request bodies. The writer escapes the names the user typed.
class Body {
public:
    // Namespaces written before the first element are declared on that element, the root. Each
    // request thus declares all five once, whether it uses them or not, and the methods below need
    // give no prefixes.
    Body() : FXml(&FData) {
        FXml.writeStartDocument();
        FXml.writeNamespace(QLatin1String(Dav), QStringLiteral("D"));
        FXml.writeNamespace(QLatin1String(CalDav), QStringLiteral("C"));
        FXml.writeNamespace(QLatin1String(CalServer), QStringLiteral("CS"));
        FXml.writeNamespace(QLatin1String(Apple), QStringLiteral("A"));
        FXml.writeNamespace(QLatin1String(Own), QStringLiteral("P"));
    }
    Body &Open(const char *Ns, const char *Name) {
        FXml.writeStartElement(QLatin1String(Ns), QLatin1String(Name));
        return *this;
    }
    // Leaves nothing to close, yet Attribute may still follow it directly: the writer holds the
    // tag open until something else is written.
    Body &Empty(const char *Ns, const char *Name) {
        FXml.writeEmptyElement(QLatin1String(Ns), QLatin1String(Name));
        return *this;
    }
    Body &Text(const char *Ns, const char *Name, const QString &Text) {
        FXml.writeTextElement(QLatin1String(Ns), QLatin1String(Name), Text);
        return *this;
    }
    Body &Attribute(const char *Name, const QString &Value) {
        FXml.writeAttribute(QLatin1String(Name), Value);
        return *this;
    }
    Body &Close() {
        FXml.writeEndElement();
        return *this;
    }
    // Ends the document, which also closes any element still open. Nothing may be written after
    // it.
    QByteArray Done() {
        FXml.writeEndDocument();
        return FData;
    }

private:
    // Must stay declared before FXml: members are built in this order, and the writer opens a
    // buffer on this array in its constructor.
    QByteArray FData;
    QXmlStreamWriter FXml;
};

QByteArray PropfindBody(const QList<std::pair<const char *, const char *>> &Props) {
    Body B;
    B.Open(Dav, "propfind").Open(Dav, "prop");
    for (const auto &[Ns, Name] : Props)
        B.Empty(Ns, Name);
    return B.Close().Close().Done();
}

// calendar-order as clients write it: an integer, or now and then a
// decimal number. Anything else, or a number far out of any list's range,
// is no place.
std::optional<qint64> OrderOf(const QString &Text) {
    // Within 2^48 a double holds every whole number exactly, so the detour through a decimal below
    // loses nothing but the fraction: "3.7" gives 3, and "1e3" gives 1000.
    constexpr qint64 Limit = qint64(1) << 48;
    bool Ok = false;
    const QString Trimmed = Text.trimmed();
    qint64 Value = Trimmed.toLongLong(&Ok);
    if (!Ok) {
        const double Decimal = Trimmed.toDouble(&Ok);
        if (!Ok || !(Decimal > -double(Limit) && Decimal < double(Limit)))
            return std::nullopt;
        Value = qint64(Decimal);
    }
    if (Value <= -Limit || Value >= Limit)
        return std::nullopt;
    return Value;
}

// Whether an answer that sets properties (a multistatus, or MKCALENDAR's
// own response) says the server did not set Property.
bool PropertyRefused(const QByteArray &Body, const QString &Property) {
    // Looks for propstat elements at any depth, since the root differs between the two kinds of
    // answer. An empty body, or one without a propstat for Property, counts as not refused:
    // servers need not confirm what they set. A propstat that names Property without a status does
    // count as a refusal.
    QXmlStreamReader Xml(Body);
    while (!Xml.atEnd()) {
        Xml.readNext();
        if (!Xml.isStartElement() || Key(Xml) != DavKey("propstat"))
            continue;
        int Status = 0;
        bool Named = false;
        while (Xml.readNextStartElement()) {
            const QString Part = Key(Xml);
            if (Part == DavKey("status")) {
                Status = StatusCode(Xml.readElementText());
            } else if (Part == DavKey("prop")) {
                while (Xml.readNextStartElement()) {
                    Named = Named || Key(Xml) == Property;
                    Xml.skipCurrentElement();
                }
            } else {
                Xml.skipCurrentElement();
            }
        }
        if (Named && Status / 100 != 2)
            return true;
    }
    return false;
}

// A list's exact name, when the server holds one (in a property of ours,
// or else at the start of DAV:comment) and it still goes with the display
// name: a name changed by another program is that program's.
std::optional<AnsiString> ExactNameOf(const PropMap &Props, const QString &DisplayName) {
    // The property of ours wins over the comment when it holds anything at all; if its content
    // then fails to decode or to match, the comment is not tried.
    QByteArray Coded = Props.value(OwnKey("name")).Text.trimmed().toLatin1();
    if (Coded.isEmpty()) {
        const QString Comment = Props.value(DavKey("comment")).Text.trimmed();
        if (!Comment.startsWith(QLatin1String(CommentMark)))
            return std::nullopt;
        Coded = Comment.mid(qsizetype(std::strlen(CommentMark))).toLatin1();
    }
    // Strict decoding, so that text which merely resembles the code is refused and not turned into
    // a garbled name. A character outside Latin-1 has already become '?', which base64 does not
    // have.
    const auto Decoded = QByteArray::fromBase64Encoding(Coded, QByteArray::AbortOnBase64DecodingErrors);
    if (!Decoded || ReadableText(*Decoded) != DisplayName)
        return std::nullopt;
    return *Decoded;
}

// A collection as a PROPFIND describes it (Url not set).
DavCollection CollectionOf(const DavEntry &Entry) {
    // Also used by CollectionNow, which asks for three properties only. A property not asked for
    // looks like one the server lacks, so in that result Tasks is true, both other kinds are
    // listed, Name is empty and ReadOnly is false: only its tags and tokens say anything.
    DavCollection Collection;
    // Without the property a calendar takes every kind of component.
    const auto Comps = Entry.Props.find(CalKey("supported-calendar-component-set"));
    Collection.Tasks = Comps == Entry.Props.end() || Comps->Comps.contains(u"VTODO", Qt::CaseInsensitive);
    for (const QString &Kind : {QStringLiteral("VEVENT"), QStringLiteral("VJOURNAL")})
        if (Comps == Entry.Props.end() || Comps->Comps.contains(Kind, Qt::CaseInsensitive))
            Collection.OtherKinds << Kind;
    Collection.Name = Entry.Props.value(DavKey("displayname")).Text;
    Collection.ExactName = ExactNameOf(Entry.Props, Collection.Name);
    Collection.CTag = Entry.Props.value(CsKey("getctag")).Text.trimmed();
    Collection.SyncToken = Entry.Props.value(DavKey("sync-token")).Text.trimmed();
    Collection.ETag = Entry.Props.value(DavKey("getetag")).Text.trimmed();
    if (const auto Order = Entry.Props.find(AppleKey("calendar-order")); Order != Entry.Props.end())
        Collection.Order = OrderOf(Order->Text);
    // Without the property nothing is known: a write may be refused.
    const auto Privileges = Entry.Props.find(DavKey("current-user-privilege-set"));
    // Read-only takes a privilege set that was given and names none of these three. They are
    // looked for at any depth, since each stands inside a privilege element.
    Collection.ReadOnly = Privileges != Entry.Props.end() && !Privileges->Inside.contains(DavKey("write")) &&
                          !Privileges->Inside.contains(DavKey("write-content")) &&
                          !Privileges->Inside.contains(DavKey("all"));
    return Collection;
}

QString Plural(int Seconds) {
    return QCoreApplication::translate("CalDavClient", "%1 seconds").arg(Seconds);
}

QString Megabytes(qint64 Bytes) {
    return QCoreApplication::translate("CalDavClient", "%1 MB").arg(QString::number(double(Bytes) / (1 << 20), 'g', 3));
}

// Fills in the scheme's default, so that an address with ":443" spelled out and the same https
// address without it count as one server.
int PortOf(const QUrl &Url) {
    return Url.port(Url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80);
}

bool IsThisMachine(const QString &Host) {
    if (Host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress Address(Host);
    return Address == QHostAddress(QHostAddress::LocalHost) || Address == QHostAddress(QHostAddress::LocalHostIPv6);
}

bool KeptAsIs(unsigned char C) {
    // The test for 0 is needed because strchr finds the terminating zero as well, and would report
    // a zero byte as kept.
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') ||
           (C != 0 && std::strchr("-._~!$&'()*+,;=:@/", C));
}

} // namespace

// All the errors are listed in the message, but the advice on certificates is added only if at
// least one says the issuer is not known or not trusted. For an expired certificate, or one for
// another name, installing it would not help.
QString TlsFailure(const QString &Host, const QList<QSslError> &Errors) {
    QStringList said;
    bool unknownIssuer = false;
    for (const QSslError &Error : Errors) {
        said << Error.errorString();
        switch (Error.error()) {
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::CertificateUntrusted:
            unknownIssuer = true;
            break;
        default:
            break;
        }
    }
    const QString failed =
        QCoreApplication::translate("CalDavClient", "The secure connection to %1 failed: %2")
            .arg(Host, said.join(u"; "));
    if (!unknownIssuer)
        return failed;
    return failed + QLatin1Char(' ') +
           QCoreApplication::translate(
               "CalDavClient",
               "Plenwick sends your password only to a server whose certificate this computer "
               "trusts. If you run the server yourself, add its certificate to this computer's "
               "trusted certificates (as root: copy it to /usr/local/share/ca-certificates/ as "
               "a .crt file and run update-ca-certificates); otherwise ask whoever runs it.");
}

// Brings a path to one spelling, so that two hrefs for the same thing compare equal however the
// server escaped them. Kept characters stand bare, and all other bytes become upper-case escapes:
// "%7eme" gives "~me", "%2f" gives "%2F", and an é gives "%C3%A9". Applied to its own result it
// changes nothing.
QString CanonicalPath(const QString &Path) {
    static const char Hex[] = "0123456789ABCDEF";
    const QByteArray Bytes = Path.toUtf8();
    QByteArray Result;
    Result.reserve(Bytes.size());
    for (qsizetype I = 0; I < Bytes.size(); ++I) {
        unsigned char C = static_cast<unsigned char>(Bytes[I]);
        // A '%' not followed by two hex digits falls through to the last branch and becomes "%25";
        // a valid escape is decoded here and then judged like any other byte.
        if (C == '%' && I + 2 < Bytes.size() && std::isxdigit(static_cast<unsigned char>(Bytes[I + 1])) &&
            std::isxdigit(static_cast<unsigned char>(Bytes[I + 2]))) {
            C = static_cast<unsigned char>(Bytes.mid(I + 1, 2).toUInt(nullptr, 16));
            I += 2;
            // An encoded slash stays one: it is part of a name, not a step.
            if (KeptAsIs(C) && C != '/') {
                Result += char(C);
                continue;
            }
        } else if (KeptAsIs(C)) {
            Result += char(C);
            continue;
        }
        Result += '%';
        Result += Hex[C >> 4];
        Result += Hex[C & 15];
    }
    return QString::fromLatin1(Result);
}

// Returns the reason an address cannot be used, or an empty string when it can.
QString RefuseAddress(const QUrl &Url) {
    if (!Url.isValid() || Url.host().isEmpty())
        return QCoreApplication::translate("CalDavClient", "\"%1\" is not a server address.")
            .arg(Url.toDisplayString());
    const QString Scheme = Url.scheme().toLower();
    if (Scheme == u"https")
        return {};
    if (Scheme == u"http" && IsThisMachine(Url.host()))
        return {};
    if (Scheme == u"http")
        return QCoreApplication::translate(
            "CalDavClient", "Only https:// addresses can be used (http:// only to this machine), "
                            "so that the password never crosses the network in the clear.");
    return QCoreApplication::translate("CalDavClient", "\"%1\" is not an https:// address.")
        .arg(Url.toDisplayString());
}

// One set of bounds for the whole program, returned by reference so that it can be changed. Send
// copies it at the start, so its two time limits stay the same through all the hops of a call.
Bounds &Limits() {
    static Bounds Current;
    return Current;
}

CalDavClient::CalDavClient(const Account &Account, const std::atomic<bool> *Cancel,
                           std::function<void(int)> BeforeRequest)
    : FAccount(Account), FCancel(Cancel),
      FTunnel(std::make_unique<Tunnel>(Account.Server.host(), quint16(PortOf(Account.Server)))),
      FManager(std::make_unique<QNetworkAccessManager>()), FBeforeRequest(std::move(BeforeRequest)) {
    // Set before any request is made, so that all the traffic of this manager goes through the
    // tunnel, which was built for the account's host and port.
    FManager->setProxy(FTunnel->Proxy());
    // Answered once per request: a second ask means the server refused
    // what was given, and asking again would only loop. The password goes
    // to the account's own server only.
    QObject::connect(FManager.get(), &QNetworkAccessManager::authenticationRequired,
                     [this](QNetworkReply *Reply, QAuthenticator *Auth) {
                         // Returning without filling in Auth makes Qt end the request with an
                         // authentication error, which Send reports as a refused user name or
                         // password. The mark sits on the reply, so each new request, a redirected
                         // one included, may be answered once.
                         if (Reply->property("plenwickAsked").toBool() || !SameOrigin(Reply->url()))
                             return;
                         Reply->setProperty("plenwickAsked", true);
                         Auth->setUser(FAccount.User);
                         Auth->setPassword(FAccount.Password);
                     });
}

// Defined here, where Tunnel.h is included: a unique_ptr needs the complete type to delete what it
// holds.
CalDavClient::~CalDavClient() = default;

bool CalDavClient::SameOrigin(const QUrl &Url) const {
    return Url.scheme().compare(FAccount.Server.scheme(), Qt::CaseInsensitive) == 0 &&
           Url.host().compare(FAccount.Server.host(), Qt::CaseInsensitive) == 0 &&
           PortOf(Url) == PortOf(FAccount.Server);
}

QString CalDavClient::ServerName() const {
    return FAccount.Server.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                                           QUrl::RemoveFragment);
}

// Takes an href in any form a server may use, a full address or a path, by resolving it against
// the account's address, and returns the path alone in the spelling of CanonicalPath. Throws if
// the result lies on another server, so an answer cannot lead later requests elsewhere.
QString CalDavClient::PathOf(const QString &Href) const {
    const QUrl Url = FAccount.Server.resolved(QUrl(Href));
    RefuseElsewhere(Url);
    // A path that began with "//" would read as another server's address
    // when it is given again: one slash is the same path to any server.
    QString Path = Url.path(QUrl::FullyEncoded);
    while (Path.startsWith(QLatin1String("//")))
        Path.remove(0, 1);
    return CanonicalPath(Path);
}

void CalDavClient::RefuseElsewhere(const QUrl &Url) const {
    if (!SameOrigin(Url))
        throw DavError(QCoreApplication::translate("CalDavClient", "%1 named an address on another server (%2); Plenwick "
                                                       "sends nothing there.")
                           .arg(ServerName(), Url.toDisplayString(QUrl::RemoveUserInfo)));
}

// Throws so that a stop unwinds out of a chain of requests from wherever it is noticed. Without a
// flag there is nothing to stop for.
void CalDavClient::CheckCancel() const {
    if (FCancel && FCancel->load())
        throw DavError(QCoreApplication::translate("CalDavClient", "The sync was stopped."));
}

namespace {
// An HTTP date (RFC 9110's preferred form, "Sun, 06 Nov 1994 08:49:37
// GMT"); invalid when absent or in another form.
QDateTime HttpDate(const QByteArray &Text) {
    // The C locale keeps the English day and month names readable whatever language the user has
    // set.
    QDateTime Date = QLocale::c().toDateTime(QString::fromLatin1(Text.trimmed()),
                                             QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    Date.setTimeSpec(Qt::UTC);
    return Date;
}
} // namespace

// Some servers' tokens are plain numbers, and this reads such a number as a second of the server's
// clock. With Date at second 1000 and Lag 0, token 1000 is still open, as more changes may fall
// under the same token, while 999 is closed; with Lag 1, 999 counts as open too. A token that is
// no number, or a Date that is invalid, is never open.
bool OpenSecond(const QString &Token, const QDateTime &Date, qint64 Lag) {
    bool Number = false;
    const qint64 Second = Token.toLongLong(&Number);
    return Number && Date.isValid() && Second + Lag >= Date.toSecsSinceEpoch();
}

QString CalDavClient::Describe(const QByteArray &Verb, const QString &Path) const {
    // Decodes the path for people to read. The result is for messages and must not go back into a
    // request.
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(Verb), QUrl::fromPercentEncoding(Path.toUtf8()));
}

// Sends one request and returns when its answer is complete, has failed or was cut short. Whatever
// status the server gives comes back to the caller, apart from 401, which throws, and the five
// redirects handled here. Limit bounds the answer's body in bytes. Errors raised here carry no
// HTTP status, which DeleteCollection relies on.
DavReply CalDavClient::Send(const QByteArray &Verb, const QString &Path, const QByteArray &Data,
                            const QList<std::pair<QByteArray, QByteArray>> &Headers, qint64 Limit) {
    // A path on the account's server, never an address of its own: a path
    // that begins with "//" stays a path there.
    QUrl Url = FAccount.Server;
    Url.setPath(Path, QUrl::TolerantMode);
    Url.setQuery(QString());
    Url.setFragment(QString());
    const Bounds Bound = Limits();
    // Each hop sets up its own reply, timers and answer, so the time limits start afresh with
    // every redirect. Verb, headers and data are repeated unchanged, for a 303 as well.
    for (int Hop = 0;; ++Hop) {
        RefuseElsewhere(Url);
        QNetworkRequest Request(Url);
        // Qt must not follow redirects by itself: the check that the target is on the same server
        // is made below.
        Request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        for (const auto &[Name, Value] : Headers)
            Request.setRawHeader(Name, Value);
        if (!Data.isEmpty() && !Request.hasRawHeader("Content-Type"))
            Request.setRawHeader("Content-Type", "application/xml; charset=utf-8");
        // Called before the cancel flag is read, so that a stop asked for during the callback
        // still prevents the request.
        if (FBeforeRequest)
            FBeforeRequest(FRequests + 1);
        CheckCancel();
        ++FRequests;
        FTunnel->Begin();
        QNetworkReply *Reply = FManager->sendCustomRequest(Request, Verb, Data);
        // Deletes the reply on every way out, the throws included; otherwise it would live as long
        // as the manager. It is declared before the timers and the loop and so outlives them.
        std::unique_ptr<QNetworkReply> Owner(Reply);
        Reply->setReadBufferSize(ReadAhead);

        QList<QSslError> TlsErrors;
        QObject::connect(Reply, &QNetworkReply::sslErrors,
                         [&TlsErrors](const QList<QSslError> &Errors) { TlsErrors << Errors; });
        bool TimedOut = false;
        bool TookTooLong = false;
        bool TooLarge = false;
        bool Cancelled = false;
        QEventLoop Loop;
        QTimer Idle;
        Idle.setSingleShot(true);
        // The idle limit counts from the last sign of life, so that a big
        // answer that keeps coming is not cut off; the total limit does not
        // move, so that one that trickles is.
        QObject::connect(&Idle, &QTimer::timeout, Reply, [&] {
            TimedOut = true;
            Reply->abort();
        });
        QTimer Total;
        Total.setSingleShot(true);
        QObject::connect(&Total, &QTimer::timeout, Reply, [&] {
            TookTooLong = true;
            Reply->abort();
        });
        const auto Alive = [&Idle, &Bound] { Idle.start(Bound.IdleSeconds * 1000); };
        // The answer is taken as it comes and checked against its bound at
        // each piece; the tunnel lets the server's bytes through only as
        // fast as they are taken.
        QByteArray Answer;
        // Reads one byte past Limit at the most, which is enough to tell an answer that just fits
        // from one that is too long: with Limit 100, a size of 101 aborts. Once that happened, or
        // the reply is closed, there is nothing more to take. The tunnel is told the total taken
        // so far, not the size of the last piece.
        const auto TakeAnswer = [&] {
            if (TooLarge || !Reply->isOpen())
                return;
            Answer += Reply->read(Limit + 1 - Answer.size());
            if (Answer.size() > Limit) {
                TooLarge = true;
                Reply->abort();
            } else {
                FTunnel->Took(Answer.size());
            }
        };
        // Idle serves as the context object, so the connection ends with it and the handler cannot
        // run once the locals it refers to are gone. The same holds for the two connections after
        // it.
        QObject::connect(Reply, &QNetworkReply::readyRead, &Idle, [&, Alive] {
            Alive();
            TakeAnswer();
        });
        // An answer that announces its size is refused before it comes.
        QObject::connect(Reply, &QNetworkReply::downloadProgress, &Idle, [&, Alive](qint64, qint64 Announced) {
            Alive();
            // Announced is -1 when the server gives no length, which never exceeds Limit;
            // TakeAnswer then does the counting alone.
            if (Announced > Limit && !TooLarge) {
                TooLarge = true;
                Reply->abort();
            }
        });
        // An upload that moves counts as a sign of life too, so a large task on a slow line does
        // not run into the idle limit while it is still going out.
        QObject::connect(Reply, &QNetworkReply::uploadProgress, &Idle, Alive);
        Total.start(Bound.TotalSeconds * 1000);
        QTimer Poll;
        QObject::connect(&Poll, &QTimer::timeout, Reply, [&] {
            if (FCancel && FCancel->load()) {
                Cancelled = true;
                Reply->abort();
            }
        });
        // abort() ends in finished as well, so the loop is left in every case: a complete answer,
        // a failure, a time limit, a stop or an answer that is too large.
        QObject::connect(Reply, &QNetworkReply::finished, &Loop, &QEventLoop::quit);
        Alive();
        Poll.start(CancelPollMs);
        // A reply that has already finished will not emit the signal again, and the loop would
        // then wait for good.
        if (!Reply->isFinished())
            Loop.exec();
        TakeAnswer(); // what came with the end

        const QString What = Describe(Verb, Url.path(QUrl::FullyEncoded));
        const QString Host = Url.port() > 0 ? QStringLiteral("%1:%2").arg(Url.host()).arg(Url.port()) : Url.host();
        // The flags come before the reply's own status and error. An aborted reply may already
        // carry status 200 from its headers, and without these checks its partial body would be
        // returned as a whole answer.
        if (Cancelled)
            throw DavError(QCoreApplication::translate("CalDavClient", "The sync was stopped."));
        if (TooLarge)
            throw DavError(QCoreApplication::translate("CalDavClient", "%1 sent more than %2 for %3; Plenwick reads no more of it.")
                               .arg(Host, Megabytes(Limit), What));
        if (TookTooLong)
            throw DavError(QCoreApplication::translate("CalDavClient", "%1 did not finish its answer within %2 (%3).")
                               .arg(Host, Plural(Bound.TotalSeconds), What));
        if (TimedOut)
            throw DavError(QCoreApplication::translate("CalDavClient", "%1 did not answer within %2 (%3).")
                               .arg(Host, Plural(Bound.IdleSeconds), What));
        // 0 when no HTTP answer came at all, since the attribute is then unset. The reply's error
        // says why in that case.
        const int Status = Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (Status == 401 || Reply->error() == QNetworkReply::AuthenticationRequiredError)
            throw DavError(QCoreApplication::translate(
                "CalDavClient", "The server refused the user name or password."));
        if (Status == 0) {
            switch (Reply->error()) {
            case QNetworkReply::HostNotFoundError:
                throw DavError(
                    QCoreApplication::translate("CalDavClient", "The address %1 was not found.")
                        .arg(Url.host()));
            case QNetworkReply::ConnectionRefusedError:
                throw DavError(
                    QCoreApplication::translate("CalDavClient", "%1 refused the connection.")
                        .arg(Host));
            case QNetworkReply::SslHandshakeFailedError:
                throw DavError(TlsErrors.isEmpty()
                                   ? QCoreApplication::translate(
                                         "CalDavClient", "The secure connection to %1 failed: %2")
                                         .arg(Host, Reply->errorString())
                                   : TlsFailure(Host, TlsErrors));
            case QNetworkReply::RemoteHostClosedError:
            case QNetworkReply::UnknownNetworkError: // reset while the request went out
                throw DavError(QCoreApplication::translate(
                                   "CalDavClient", "The connection to %1 was lost during %2.")
                                   .arg(Host, What));
            case QNetworkReply::TimeoutError:
                throw DavError(
                    QCoreApplication::translate("CalDavClient", "%1 did not answer in time (%2).")
                        .arg(Host, What));
            default:
                throw DavError(QCoreApplication::translate("CalDavClient", "%1 failed: %2")
                                   .arg(What, Reply->errorString()));
            }
        }
        if (Status == 301 || Status == 302 || Status == 303 || Status == 307 || Status == 308) {
            // The Location may be a bare path; resolving it against the address just used makes it
            // complete before it is compared.
            const QUrl Target = Url.resolved(Reply->header(QNetworkRequest::LocationHeader).toUrl());
            // Only within the same server: never to another host, and never
            // from https down to http.
            if (Target.scheme() != Url.scheme() || Target.host() != Url.host() || Target.port() != Url.port())
                throw DavError(
                    QCoreApplication::translate(
                        "CalDavClient",
                        "The server sent %1 to another address (%2); it is not followed.")
                        .arg(What, Target.toDisplayString(QUrl::RemoveUserInfo)));
            if (Hop >= MaxRedirects)
                throw DavError(
                    QCoreApplication::translate(
                        "CalDavClient",
                        "Too many redirections for %1: the server keeps sending the request on "
                        "to other addresses. Check the server address: give the one your "
                        "server's documentation names for CalDAV (for Nextcloud, "
                        "https://…/remote.php/dav).")
                        .arg(What));
            Url = Target;
            continue;
        }
        DavReply Result;
        Result.Status = Status;
        Result.ETag = QString::fromUtf8(Reply->rawHeader("ETag"));
        Result.Body = std::move(Answer);
        Result.Date = HttpDate(Reply->rawHeader("Date"));
        // The server's last known time is kept with a timer started beside it, so an answer
        // without a Date gets an estimate: last seen 12:00:00, then 3 seconds on, gives 12:00:03.
        // If no answer has had a Date so far, it stays invalid, and OpenSecond then returns false.
        if (Result.Date.isValid()) {
            FServerClock = Result.Date;
            FSinceClock.start();
        } else if (FServerClock.isValid()) {
            Result.Date = FServerClock.addMSecs(FSinceClock.elapsed());
        }
        return Result;
    }
}

// Send, with any status not in Accepted turned into a DavError that carries it. Callers list every
// status they mean to handle themselves, and still have to look at which one it was when they list
// more than one.
DavReply CalDavClient::Expect(const QByteArray &Verb, const QString &Path, const QByteArray &Data,
                              const QList<std::pair<QByteArray, QByteArray>> &Headers,
                              std::initializer_list<int> Accepted, qint64 Limit) {
    DavReply Reply = Send(Verb, Path, Data, Headers, Limit);
    for (int Status : Accepted)
        if (Reply.Status == Status)
            return Reply;
    throw DavError(QCoreApplication::translate("CalDavClient", "The server answered %1 to %2.")
                       .arg(Reply.Status)
                       .arg(Describe(Verb, PathOf(Path))),
                   Reply.Status);
}

QString CalDavClient::FindPrincipal() {
    const QByteArray Ask = PropfindBody({{Dav, "current-user-principal"}});
    // The address the user gave is tried first, then the well-known path that CalDAV clients use
    // for discovery, which servers usually answer with a redirect. An address without a path
    // stands for the root.
    const QList<QString> Starts = {FAccount.Server.path(QUrl::FullyEncoded).isEmpty()
                                       ? QStringLiteral("/")
                                       : FAccount.Server.path(QUrl::FullyEncoded),
                                   QStringLiteral("/.well-known/caldav")};
    for (const QString &Start : Starts) {
        const DavReply Reply = Send("PROPFIND", Start, Ask, {{"Depth", "0"}}, Limits().SmallAnswer);
        // Another status just moves on to the next start. Errors that Send throws, such as a
        // refused password or a lost connection, are not caught here and end the search.
        if (Reply.Status != 207)
            continue;
        for (const DavEntry &Entry : ParseMultistatus(Reply.Body, Describe("PROPFIND", Start)).Entries) {
            const auto Found = Entry.Props.find(DavKey("current-user-principal"));
            if (Found != Entry.Props.end() && !Found->Hrefs.isEmpty())
                return PathOf(Found->Hrefs.first());
        }
    }
    return {};
}

// Second step of the discovery: the principal names the calendar home. Every way of not finding
// one ends in the same message, since for the user they all mean that the address does not lead to
// a CalDAV server.
QString CalDavClient::FindHome() {
    const QString Principal = FindPrincipal();
    const QString NotCalDav =
        QCoreApplication::translate("CalDavClient",
                                    "%1 is not a CalDAV server: it names no calendar home.")
            .arg(FAccount.Server.toDisplayString(QUrl::RemoveUserInfo));
    if (Principal.isEmpty())
        throw DavError(NotCalDav);
    const DavReply Reply = Send("PROPFIND", Principal, PropfindBody({{CalDav, "calendar-home-set"}}),
                                {{"Depth", "0"}}, Limits().SmallAnswer);
    if (Reply.Status != 207)
        throw DavError(NotCalDav);
    for (const DavEntry &Entry : ParseMultistatus(Reply.Body, Describe("PROPFIND", Principal)).Entries) {
        const auto Found = Entry.Props.find(CalKey("calendar-home-set"));
        if (Found != Entry.Props.end() && !Found->Hrefs.isEmpty())
            return PathOf(Found->Hrefs.first());
    }
    throw DavError(NotCalDav);
}

// Marks says which signs of change are asked for besides the fixed properties. Those not asked for
// are empty in the result. Calendars for events alone are returned too, with Tasks false.
QList<DavCollection> CalDavClient::Collections(const QString &Home, ChangeMarks Marks) {
    QList<std::pair<const char *, const char *>> Props = {{Dav, "resourcetype"},
                                                          {Dav, "displayname"},
                                                          {CalDav, "supported-calendar-component-set"},
                                                          {Dav, "current-user-privilege-set"},
                                                          {Apple, "calendar-order"},
                                                          {Own, "name"},
                                                          {Dav, "comment"}};
    if (Marks == ChangeMarks::SyncToken || Marks == ChangeMarks::Both)
        Props.emplaceBack(Dav, "sync-token");
    if (Marks == ChangeMarks::CTag || Marks == ChangeMarks::Both)
        Props.emplaceBack(CalServer, "getctag");
    const DavReply Reply =
        Expect("PROPFIND", Home, PropfindBody(Props), {{"Depth", "1"}}, {207}, Limits().HomeAnswer);
    QList<DavCollection> Result;
    QSet<QString> Seen;
    // Slashes are added at the end of both paths, so that "/home" and "/home/" count as the same
    // collection.
    QString HomePath = PathOf(Home);
    if (!HomePath.endsWith(u'/'))
        HomePath += u'/';
    for (const DavEntry &Entry : ParseMultistatus(Reply.Body, Describe("PROPFIND", Home)).Entries) {
        QString Url = PathOf(Entry.Href);
        if (!Url.endsWith(u'/'))
            Url += u'/';
        // Depth 1 returns the home itself along with its members, and a server may name a member
        // twice; neither may become a list.
        if (Url == HomePath || Seen.contains(Url))
            continue;
        if (!Entry.Props.value(DavKey("resourcetype")).Children.contains(CalKey("calendar")))
            continue;
        DavCollection Collection = CollectionOf(Entry);
        Collection.Url = Url;
        Collection.TokenFinal = !OpenSecond(Collection.SyncToken, Reply.Date);
        Seen.insert(Url);
        Result << Collection;
    }
    // Counts lists that take tasks, so a home with many event calendars is not refused for them.
    // Exactly the limit is still accepted; beyond it nothing is returned, so no caller works with
    // a part of the lists.
    const int Tasks = static_cast<int>(std::count_if(Result.cbegin(), Result.cend(),
                                                     [](const DavCollection &C) { return C.Tasks; }));
    if (Tasks > Limits().TaskLists)
        throw DavError(QCoreApplication::translate("CalDavClient", "%1 holds %2 task lists; Plenwick synchronises at most "
                                                       "%3, so it synchronises none of this account.")
                           .arg(ServerName())
                           .arg(Tasks)
                           .arg(Limits().TaskLists));
    return Result;
}

// Asks again for the marks of a single collection, for a look at its state now. If the answer has
// no entry, the marks are empty.
DavCollection CalDavClient::CollectionNow(const QString &Collection) {
    const QByteArray Ask = PropfindBody({{Dav, "getetag"}, {Dav, "sync-token"}, {CalServer, "getctag"}});
    const DavReply Reply = Expect("PROPFIND", Collection, Ask, {{"Depth", "0"}}, {207}, Limits().SmallAnswer);
    const Multistatus Answer = ParseMultistatus(Reply.Body, Describe("PROPFIND", Collection));
    DavCollection Result;
    if (!Answer.Entries.isEmpty())
        Result = CollectionOf(Answer.Entries.first());
    Result.Url = PathOf(Collection);
    Result.TokenFinal = !OpenSecond(Result.SyncToken, Reply.Date);
    return Result;
}

// Returns the changes since Token together with a token that is no longer open. If the first token
// is of the current second or the one before, the server may still put changes under it that this
// answer lacks, and they would be missed next time. So it waits, asks once more from the new
// token, and merges both answers. This is done once at the most.
DavChanges CalDavClient::ChangesSince(const QString &Collection, const QString &Token) {
    QDateTime Date;
    DavChanges Changes = ChangesOnce(Collection, Token, Date);
    if (!OpenSecond(Changes.SyncToken, Date, 1))
        return Changes;
    // A second of the server's clock later that second has ended; what
    // changed since the token given now goes on top of what came first.
    QEventLoop Wait;
    QTimer::singleShot(1000, &Wait, &QEventLoop::quit);
    // A local event loop and not a sleep, so that timers and windows of this thread go on working
    // during the second.
    Wait.exec();
    CheckCancel();
    const DavChanges Later = ChangesOnce(Collection, Changes.SyncToken, Date);
    QHash<QString, qsizetype> Where;
    for (qsizetype I = 0; I < Changes.Changed.size(); ++I)
        Where.insert(Changes.Changed[I].Href, I);
    // Applied before the later changes. An item changed first and removed later leaves Changed and
    // enters Removed. Its entry is only blanked here, since erasing it would shift the indexes
    // held in Where; the blanked ones go together afterwards, and Where is built anew.
    for (const QString &Href : Later.Removed) {
        if (const auto Found = Where.constFind(Href); Found != Where.cend())
            Changes.Changed[*Found].Href.clear();
        if (!Changes.Removed.contains(Href))
            Changes.Removed << Href;
    }
    Changes.Changed.removeIf([](const DavResource &Resource) { return Resource.Href.isEmpty(); });
    Where.clear();
    for (qsizetype I = 0; I < Changes.Changed.size(); ++I)
        Where.insert(Changes.Changed[I].Href, I);
    for (const DavResource &Changed : Later.Changed) {
        // An item removed in the first answer and present again in the second is a changed one, so
        // it may not stay in Removed as well.
        Changes.Removed.removeAll(Changed.Href);
        if (const auto Found = Where.constFind(Changed.Href); Found != Where.cend())
            Changes.Changed[*Found] = Changed;
        else
            Changes.Changed << Changed;
    }
    // A second answer without a token keeps the first token: the same changes may then come once
    // more, but none is lost.
    if (!Later.SyncToken.isEmpty())
        Changes.SyncToken = Later.SyncToken;
    return Changes;
}

// One sync-collection report. Date returns the server's time of the answer, which ChangesSince
// needs to judge the token. Level 1 asks for direct members only.
DavChanges CalDavClient::ChangesOnce(const QString &Collection, const QString &Token, QDateTime &Date) {
    Body B;
    B.Open(Dav, "sync-collection").Text(Dav, "sync-token", Token).Text(Dav, "sync-level", QStringLiteral("1"));
    const QByteArray Ask = B.Open(Dav, "prop").Empty(Dav, "getetag").Close().Close().Done();
    const DavReply Reply = Send("REPORT", Collection, Ask, {{"Depth", "0"}}, Limits().ListingAnswer);
    // A token the server no longer knows: 403 or 409 with valid-sync-token,
    // or 410 Gone from some servers; a server restored from a backup may
    // fail on it with any other error.
    if (Reply.Status >= 400 && Reply.Status <= 599)
        throw TokenRefused(
            QCoreApplication::translate("CalDavClient", "The server refused the sync token of %1.")
                .arg(Collection));
    if (Reply.Status != 207)
        throw DavError(QCoreApplication::translate("CalDavClient", "The server answered %1 to %2.")
                           .arg(Reply.Status)
                           .arg(Describe("REPORT", Collection)),
                       Reply.Status);
    Date = Reply.Date;
    const Multistatus Answer = ParseMultistatus(Reply.Body, Describe("REPORT", Collection));
    DavChanges Changes;
    Changes.SyncToken = Answer.SyncToken;
    const QString Self = PathOf(Collection);
    for (const DavEntry &Entry : Answer.Entries) {
        const QString Href = PathOf(Entry.Href);
        // The collection may report itself among its members; it is not a task.
        if (Href == Self)
            continue;
        // In a sync report, a 404 on a whole response means that the member was deleted.
        if (Entry.Status == 404) {
            Changes.Removed << Href;
            continue;
        }
        // The data is left empty: the report gives ETags, and contents are read with Fetch.
        Changes.Changed << DavResource{Href, Entry.Props.value(DavKey("getetag")).Text.trimmed(), {}};
    }
    return Changes;
}

// Every item of one kind in a collection, with its ETag (calendar-query).
QList<DavResource> CalDavClient::ListOfKind(const QString &Collection, const QString &Kind) {
    Body B;
    B.Open(CalDav, "calendar-query").Open(Dav, "prop").Empty(Dav, "getetag").Close();
    B.Open(CalDav, "filter").Open(CalDav, "comp-filter").Attribute("name", QStringLiteral("VCALENDAR"));
    // The kind is a comp-filter inside the one for VCALENDAR: the filter follows the nesting of
    // the data, in which a VTODO is a part of a VCALENDAR.
    B.Empty(CalDav, "comp-filter").Attribute("name", Kind);
    const QByteArray Ask = B.Close().Close().Close().Done();
    const DavReply Reply = Expect("REPORT", Collection, Ask, {{"Depth", "1"}}, {207}, Limits().ListingAnswer);
    QList<DavResource> Result;
    const QString Self = PathOf(Collection);
    for (const DavEntry &Entry : ParseMultistatus(Reply.Body, Describe("REPORT", Collection)).Entries) {
        const QString Href = PathOf(Entry.Href);
        // An entry without an ETag is left out, as there would be nothing to tell its later
        // changes by.
        if (Href != Self && Entry.Props.contains(DavKey("getetag")))
            Result << DavResource{Href, Entry.Props.value(DavKey("getetag")).Text.trimmed(), {}};
    }
    return Result;
}

QList<DavResource> CalDavClient::ListTasks(const QString &Collection) {
    return ListOfKind(Collection, QStringLiteral("VTODO"));
}

// Costs one listing for each kind until one is found; with no kinds it returns false and sends
// nothing.
bool CalDavClient::HoldsAny(const QString &Collection, const QStringList &Kinds) {
    for (const QString &Kind : Kinds)
        if (!ListOfKind(Collection, Kind).isEmpty())
            return true;
    return false;
}

// Reads the tasks named in Hrefs, in batches: 250 hrefs make requests of 100, 100 and 50, and none
// make no request. The result follows the order of the server's answers and lacks the tasks that
// are gone, so it must be matched to Hrefs by Href and not by position.
QList<DavResource> CalDavClient::Fetch(const QString &Collection, const QStringList &Hrefs) {
    QList<DavResource> Result;
    for (qsizetype From = 0; From < Hrefs.size(); From += FetchBatch) {
        Body B;
        B.Open(CalDav, "calendar-multiget").Open(Dav, "prop").Empty(Dav, "getetag").Empty(CalDav, "calendar-data").Close();
        const QStringList Batch = Hrefs.mid(From, FetchBatch);
        for (const QString &Href : Batch)
            B.Text(Dav, "href", Href);
        // Each task at the largest size read, with room for XML's escapes.
        const qint64 Limit = Batch.size() * 2 * Limits().TaskSize + Limits().SmallAnswer;
        const DavReply Reply = Expect("REPORT", Collection, B.Close().Done(), {{"Depth", "1"}}, {207}, Limit);
        for (const DavEntry &Entry : ParseMultistatus(Reply.Body, Describe("REPORT", Collection)).Entries) {
            const auto Data = Entry.Props.find(CalKey("calendar-data"));
            if (Data == Entry.Props.end())
                continue; // gone since it was listed
            Result << DavResource{PathOf(Entry.Href), Entry.Props.value(DavKey("getetag")).Text.trimmed(),
                                  Data->Text.toUtf8()};
        }
    }
    return Result;
}

// Makes a list that takes tasks only and returns its path. The last step of the path is a new
// UUID, not the name, so two lists of one name do not collide and no character of the name has to
// fit into a path.
QString CalDavClient::MakeTaskList(const QString &Home, const QString &Name, std::optional<qint64> Order) {
    QString Path = PathOf(Home);
    if (!Path.endsWith(u'/'))
        Path += u'/';
    Path += QUuid::createUuid().toString(QUuid::WithoutBraces) + u'/';
    // With true it reads *Order, so it may be called that way only when Order holds a value, as
    // the condition below ensures.
    const auto Ask = [&](bool WithOrder) {
        Body B;
        B.Open(CalDav, "mkcalendar").Open(Dav, "set").Open(Dav, "prop").Text(Dav, "displayname", Name);
        if (WithOrder)
            B.Text(Apple, "calendar-order", QString::number(*Order));
        B.Open(CalDav, "supported-calendar-component-set").Empty(CalDav, "comp").Attribute("name", QStringLiteral("VTODO"));
        return B.Close().Close().Close().Close().Done();
    };
    if (Order && !FOrderRefused) {
        // A server that refuses one property makes nothing: the list is
        // made again without the order, and no later one asks for it.
        const DavReply Reply = Send("MKCALENDAR", Path, Ask(true), {}, Limits().SmallAnswer);
        if (Reply.Status == 200 || Reply.Status == 201) {
            // Made, and the order perhaps left out (said in the answer).
            FOrderRefused = PropertyRefused(Reply.Body, AppleKey("calendar-order"));
            return Path;
        }
        // These four are taken as a refusal of the order property and lead to a second try without
        // it. Any other status would not be mended by leaving the order out, so it is thrown.
        if (Reply.Status != 403 && Reply.Status != 409 && Reply.Status != 424 && Reply.Status != 207)
            throw DavError(QCoreApplication::translate("CalDavClient", "The server answered %1 to %2.")
                               .arg(Reply.Status)
                               .arg(Describe("MKCALENDAR", PathOf(Path))),
                           Reply.Status);
        FOrderRefused = true;
    }
    // The same path is used again, since nothing was made there by the refused attempt.
    Expect("MKCALENDAR", Path, Ask(false), {}, {200, 201}, Limits().SmallAnswer);
    return Path;
}

void CalDavClient::Rename(const QString &Collection, const QString &Name) {
    Body B;
    B.Open(Dav, "propertyupdate").Open(Dav, "set").Open(Dav, "prop").Text(Dav, "displayname", Name);
    const DavReply Reply =
        Expect("PROPPATCH", Collection, B.Close().Close().Close().Done(), {}, {200, 207}, Limits().SmallAnswer);
    if (Reply.Status == 207) {
        // A 207 alone does not say that the name was set. ParseMultistatus keeps the properties
        // with a 2xx status, so finding displayname among them is the server's confirmation.
        for (const DavEntry &Entry : ParseMultistatus(Reply.Body, Describe("PROPPATCH", Collection)).Entries)
            if (Entry.Props.contains(DavKey("displayname")))
                return;
        throw DavError(QCoreApplication::translate("CalDavClient", "The server did not rename %1.")
                           .arg(Describe("PROPPATCH", Collection)),
                       207);
    }
}

void CalDavClient::SetExactName(const QString &Collection, const AnsiString &Name) {
    // Base64 carries the name's bytes through XML unchanged, whatever they are. ExactNameOf
    // decodes it and looks in the same two places in the same order.
    const QString Coded = QString::fromLatin1(Name.toBase64());
    // Tries to set one property and tells whether the server kept it. Uses Send and not Expect,
    // because a refusal is an expected outcome here and leads to the next place to try.
    const auto Set = [&](const char *Ns, const char *Property, const QString &Value) {
        Body B;
        B.Open(Dav, "propertyupdate").Open(Dav, "set").Open(Dav, "prop").Text(Ns, Property, Value);
        const DavReply Reply =
            Send("PROPPATCH", Collection, B.Close().Close().Close().Done(), {}, Limits().SmallAnswer);
        return (Reply.Status == 200 || Reply.Status == 207) &&
               !PropertyRefused(Reply.Body, QLatin1String(Ns) + QLatin1String(Property));
    };
    if (Set(Own, "name", Coded))
        return;
    // A comment someone wrote is theirs: only an empty one, or ours, is used.
    const DavReply Reply = Send("PROPFIND", Collection, PropfindBody({{Dav, "comment"}}), {{"Depth", "0"}},
                                Limits().SmallAnswer);
    // Without knowing what the comment holds it is not touched. The exact name is then not stored,
    // and the caller is not told.
    if (Reply.Status != 207)
        return;
    for (const DavEntry &Entry : ParseMultistatus(Reply.Body, Describe("PROPFIND", Collection)).Entries) {
        const QString Comment = Entry.Props.value(DavKey("comment")).Text.trimmed();
        if (!Comment.isEmpty() && !Comment.startsWith(QLatin1String(CommentMark)))
            return;
    }
    Set(Dav, "comment", QLatin1String(CommentMark) + Coded);
}

// Returns whether the server took the order. The first failure sets FOrderRefused, which these
// methods never clear, so later calls return false without a request.
bool CalDavClient::SetOrder(const QString &Collection, qint64 Order) {
    if (FOrderRefused)
        return false;
    Body B;
    B.Open(Dav, "propertyupdate").Open(Dav, "set").Open(Dav, "prop");
    B.Text(Apple, "calendar-order", QString::number(Order));
    const DavReply Reply = Send("PROPPATCH", Collection, B.Close().Close().Close().Done(), {}, Limits().SmallAnswer);
    const bool Kept = (Reply.Status == 200 || Reply.Status == 207) &&
                      !PropertyRefused(Reply.Body, AppleKey("calendar-order"));
    FOrderRefused = !Kept;
    return Kept;
}

// Deletes a collection if its ETag is still IfMatch. Gone: it no longer exists, a 404 included.
// Changed: something in it is different, and it was left alone. Dropped: the server gave no answer
// and the collection is still there as it was.
CalDavClient::Deletion CalDavClient::DeleteCollection(const QString &Collection, const QString &IfMatch) {
    try {
        return Expect("DELETE", Collection, {}, {{"If-Match", IfMatch.toUtf8()}}, {200, 204, 404, 412},
                      Limits().SmallAnswer)
                           .Status == 412
                   ? Deletion::Changed
                   : Deletion::Gone;
    } catch (const DavError &Error) {
        // Expect passes the server's status along with its error, so a status here means the
        // server did answer, and the failure goes on to the caller. Without one, the answer was
        // lost or the sync was stopped; CheckCancel sorts out the second.
        if (Error.Status() != 0)
            throw;
        CheckCancel();
    }
    // No answer: some servers (Cyrus 3.6) drop the connection on a
    // conditional DELETE of a collection and delete nothing. A plain DELETE
    // would take whatever another device adds after any check, so the
    // caller is told; a server that is really gone fails here as it failed
    // the DELETE.
    const DavReply Reply = Expect("PROPFIND", Collection, PropfindBody({{Dav, "getetag"}}), {{"Depth", "0"}},
                                  {207, 404}, Limits().SmallAnswer);
    if (Reply.Status == 404)
        return Deletion::Gone;
    QString Now;
    for (const DavEntry &Entry : ParseMultistatus(Reply.Body, Describe("PROPFIND", Collection)).Entries)
        Now = Entry.Props.value(DavKey("getetag")).Text.trimmed();
    // The same ETag means that the unanswered DELETE did nothing and no one else changed the list
    // meanwhile.
    return Now == IfMatch ? Deletion::Dropped : Deletion::Changed;
}

DavReply CalDavClient::Get(const QString &Href) {
    // A 404 is returned and not thrown, so the caller has to look at Status before using Body.
    return Expect("GET", Href, {}, {}, {200, 404}, Limits().TaskSize);
}

// Writes a task without overwriting another device's change. With an ETag the server writes only
// if the task still has it; with an empty IfMatch, If-None-Match: * lets it only create, never
// replace. A 412 (the condition failed) or a 403 comes back as a status for the caller to handle.
DavReply CalDavClient::Put(const QString &Href, const QByteArray &Data, const QString &IfMatch) {
    // Given here so that Send does not add its default, the XML type.
    QList<std::pair<QByteArray, QByteArray>> Headers = {{"Content-Type", "text/calendar; charset=utf-8"}};
    if (IfMatch.isEmpty())
        Headers.append(std::pair<QByteArray, QByteArray>("If-None-Match", "*"));
    else
        Headers.append(std::pair<QByteArray, QByteArray>("If-Match", IfMatch.toUtf8()));
    return Expect("PUT", Href, Data, Headers, {200, 201, 204, 403, 412}, Limits().SmallAnswer);
}

} // namespace Sync
