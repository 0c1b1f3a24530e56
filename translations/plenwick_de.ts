<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>CalDavClient</name>
    <message>
        <source>The server&apos;s answer to %1 is not a WebDAV multistatus.</source>
        <translation>Die Antwort des Servers auf %1 ist kein WebDAV-Multistatus.</translation>
    </message>
    <message>
        <source>The server&apos;s answer to %1 is not valid XML: %2</source>
        <translation>Die Antwort des Servers auf %1 ist kein gültiges XML: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a server address.</source>
        <translation>„%1“ ist keine Serveradresse.</translation>
    </message>
    <message>
        <source>Only https:// addresses can be used (http:// only to this machine), so that the password never crosses the network in the clear.</source>
        <translation>Nur https://-Adressen sind möglich (http:// nur zu diesem Rechner), damit das Passwort nie unverschlüsselt durch das Netz geht.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not an https:// address.</source>
        <translation>„%1“ ist keine https://-Adresse.</translation>
    </message>
    <message>
        <source>The sync was stopped.</source>
        <translation>Die Synchronisation wurde angehalten.</translation>
    </message>
    <message>
        <source>The server refused the user name or password.</source>
        <translation>Der Server hat Benutzername oder Passwort abgelehnt.</translation>
    </message>
    <message>
        <source>The address %1 was not found.</source>
        <translation>Die Adresse %1 wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>%1 refused the connection.</source>
        <translation>%1 hat die Verbindung abgelehnt.</translation>
    </message>
    <message>
        <source>The secure connection to %1 failed: %2</source>
        <translation>Die sichere Verbindung zu %1 ist fehlgeschlagen: %2</translation>
    </message>
    <message>
        <source>The connection to %1 was lost during %2.</source>
        <translation>Die Verbindung zu %1 brach während %2 ab.</translation>
    </message>
    <message>
        <source>%1 did not answer in time (%2).</source>
        <translation>%1 hat nicht rechtzeitig geantwortet (%2).</translation>
    </message>
    <message>
        <source>%1 failed: %2</source>
        <translation>%1 ist fehlgeschlagen: %2</translation>
    </message>
    <message>
        <source>The server sent %1 to another address (%2); it is not followed.</source>
        <translation>Der Server hat %1 an eine andere Adresse verwiesen (%2); dem wird nicht gefolgt.</translation>
    </message>
    <message>
        <source>The server answered %1 to %2.</source>
        <translation>Der Server hat auf %2 mit %1 geantwortet.</translation>
    </message>
    <message>
        <source>%1 is not a CalDAV server: it names no calendar home.</source>
        <translation>%1 ist kein CalDAV-Server: Er nennt kein Kalender-Stammverzeichnis.</translation>
    </message>
    <message>
        <source>The server refused the sync token of %1.</source>
        <translation>Der Server hat das Synchronisationstoken von %1 abgelehnt.</translation>
    </message>
    <message>
        <source>The server did not rename %1.</source>
        <translation>Der Server hat %1 nicht umbenannt.</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 Sekunden</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>Plenwick sends your password only to a server whose certificate this computer trusts. If you run the server yourself, add its certificate to this computer&apos;s trusted certificates (as root: copy it to /usr/local/share/ca-certificates/ as a .crt file and run update-ca-certificates); otherwise ask whoever runs it.</source>
        <translation>Plenwick sendet Ihr Passwort nur an einen Server, dessen Zertifikat dieser Computer vertraut. Betreiben Sie den Server selbst, nehmen Sie sein Zertifikat unter die vertrauenswürdigen Zertifikate dieses Computers auf (als root: als .crt-Datei nach /usr/local/share/ca-certificates/ kopieren und update-ca-certificates ausführen); sonst fragen Sie, wer ihn betreibt.</translation>
    </message>
    <message>
        <source>%1 named an address on another server (%2); Plenwick sends nothing there.</source>
        <translation>%1 hat eine Adresse auf einem anderen Server genannt (%2); Plenwick sendet nichts dorthin.</translation>
    </message>
    <message>
        <source>%1 sent more than %2 for %3; Plenwick reads no more of it.</source>
        <translation>%1 hat für %3 mehr als %2 gesendet; Plenwick liest nicht weiter.</translation>
    </message>
    <message>
        <source>%1 did not finish its answer within %2 (%3).</source>
        <translation>%1 hat seine Antwort nicht innerhalb von %2 beendet (%3).</translation>
    </message>
    <message>
        <source>%1 did not answer within %2 (%3).</source>
        <translation>%1 hat nicht innerhalb von %2 geantwortet (%3).</translation>
    </message>
    <message>
        <source>Too many redirections for %1: the server keeps sending the request on to other addresses. Check the server address: give the one your server&apos;s documentation names for CalDAV (for Nextcloud, https://…/remote.php/dav).</source>
        <translation>Zu viele Weiterleitungen für %1: Der Server schickt die Anfrage immer weiter an andere Adressen. Prüfen Sie die Serveradresse: Geben Sie die an, die die Dokumentation Ihres Servers für CalDAV nennt (bei Nextcloud https://…/remote.php/dav).</translation>
    </message>
    <message>
        <source>%1 holds %2 task lists; Plenwick synchronises at most %3, so it synchronises none of this account.</source>
        <translation>%1 enthält %2 Aufgabenlisten; Plenwick synchronisiert höchstens %3 und synchronisiert daher keine dieses Kontos.</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>--import can be given once</source>
        <translation>--import darf nur einmal angegeben werden</translation>
    </message>
    <message>
        <source>--import needs the name of a file</source>
        <translation>--import braucht den Namen einer Datei</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>unerwartetes Argument „%1“</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>unbekannte Option „%1“</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; needs a value</source>
        <translation>Option „%1“ braucht einen Wert</translation>
    </message>
    <message>
        <source>Usage: plenwick [OPTION]
A small to-do list manager: named lists of one-line tasks in one window.

Without an option Plenwick opens its window.

  --import FILE  add the lists kept by the Windows version of Plenwick to
                 yours, after them, and exit; FILE is a regedit export
                 (.reg) or the system.reg or user.reg of a Wine prefix.
                 When Plenwick runs, its window takes them in.
  -h, --help     print this help and exit
  --version      print the version and exit

Qt&apos;s standard options, such as -platform and -display, are accepted too.
Your lists are kept in $XDG_DATA_HOME/plenwick/HKEY_LOCAL_MACHINE.reg
(~/.local/share/plenwick/ by default). See plenwick(1).
</source>
        <translation>Aufruf: plenwick [OPTION]
Eine kleine Aufgabenlistenverwaltung: benannte Listen einzeiliger Aufgaben in einem Fenster.

Ohne Option öffnet Plenwick sein Fenster.

  --import DATEI die Listen der Windows-Version von Plenwick hinter Ihren
                 eigenen Listen hinzufügen und beenden; DATEI ist ein
                 regedit-Export (.reg) oder die system.reg oder user.reg
                 eines Wine-Präfixes. Läuft Plenwick, übernimmt sein
                 Fenster die Listen.
  -h, --help     diese Hilfe ausgeben und beenden
  --version      die Version ausgeben und beenden

Die üblichen Optionen von Qt, etwa -platform und -display, gehen auch.
Ihre Listen liegen in $XDG_DATA_HOME/plenwick/HKEY_LOCAL_MACHINE.reg
(vorgegeben ist ~/.local/share/plenwick/). Siehe plenwick(1).
</translation>
    </message>
    <message>
        <source>plenwick: %1 (see &apos;plenwick --help&apos;)</source>
        <translation>plenwick: %1 (siehe „plenwick --help“)</translation>
    </message>
</context>
<context>
    <name>DesktopEntry</name>
    <message>
        <source>To-Do List Manager</source>
        <comment>the kind of program, in menus</comment>
        <translation>Aufgabenlistenverwaltung</translation>
    </message>
    <message>
        <source>Keep to-do lists and their tasks in a small window</source>
        <comment>what the program does, in menus and the software centre</comment>
        <translation>Aufgabenlisten und ihre Aufgaben in einem kleinen Fenster führen</translation>
    </message>
    <message>
        <source>todo;to-do;tasks;list;checklist;</source>
        <comment>search words: each ends in a semicolon, no spaces around them</comment>
        <translation>Aufgaben;To-do;Liste;Aufgabenliste;Checkliste;Erledigen;</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
</context>
<context>
    <name>Dispatch</name>
    <message>
        <source>Unknown exception</source>
        <translation>Unbekannte Ausnahme</translation>
    </message>
</context>
<context>
    <name>ICalTask</name>
    <message>
        <source>The server&apos;s copy of a task holds no VTODO.</source>
        <translation>Die Kopie einer Aufgabe auf dem Server enthält kein VTODO.</translation>
    </message>
</context>
<context>
    <name>ListImport</name>
    <message>
        <source>%1 is not a file. Nothing was imported.</source>
        <translation>%1 ist keine Datei. Es wurde nichts importiert.</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2.</source>
        <translation>%1 kann nicht gelesen werden: %2.</translation>
    </message>
    <message>
        <source>%1 is not a registry file: it is neither an export of regedit nor a Wine system.reg or user.reg. Nothing was imported.</source>
        <translation>%1 ist keine Registrierungsdatei: weder ein Export von regedit noch eine system.reg oder user.reg von Wine. Es wurde nichts importiert.</translation>
    </message>
    <message>
        <source>%1 is damaged at line %2: %3. Nothing was imported.</source>
        <translation>%1 ist in Zeile %2 beschädigt: %3. Es wurde nichts importiert.</translation>
    </message>
    <message>
        <source>%1 holds no lists of Plenwick: it has none of the keys
  %2
Nothing was imported.</source>
        <translation>%1 enthält keine Listen von Plenwick: keiner der Schlüssel
  %2
ist vorhanden. Es wurde nichts importiert.</translation>
    </message>
    <message>
        <source>Your lists&apos; file %1 cannot be written. Nothing was imported.</source>
        <translation>Die Datei Ihrer Listen %1 kann nicht geschrieben werden. Es wurde nichts importiert.</translation>
    </message>
    <message>
        <source>Your own lists in %1 cannot all be read (%2). Start Plenwick once to keep what it can read, then import again. Nothing was imported.</source>
        <translation>Ihre eigenen Listen in %1 können nicht alle gelesen werden (%2). Starten Sie Plenwick einmal, damit es behält, was es lesen kann, und importieren Sie dann erneut. Es wurde nichts importiert.</translation>
    </message>
    <message>
        <source>No list was imported from %1 (key %2).</source>
        <translation>Aus %1 wurde keine Liste importiert (Schlüssel %2).</translation>
    </message>
    <message>
        <source>
The reading stopped at an error: %1. Lists after it were not imported.</source>
        <translation>
Das Lesen brach bei einem Fehler ab: %1. Die Listen danach wurden nicht importiert.</translation>
    </message>
    <message numerus="yes">
        <source>List %1 counts %n task(s) but holds %2 values</source>
        <translation>
            <numerusform>Liste %1 zählt %n Aufgabe, enthält aber %2 Werte</numerusform>
            <numerusform>Liste %1 zählt %n Aufgaben, enthält aber %2 Werte</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 Start Plenwick once: it keeps the damaged file aside. Nothing was imported.</source>
        <translation>%1 Starten Sie Plenwick einmal: Es legt die beschädigte Datei beiseite. Es wurde nichts importiert.</translation>
    </message>
    <message>
        <source>%1 Nothing was imported.</source>
        <translation>%1 Es wurde nichts importiert.</translation>
    </message>
    <message numerus="yes">
        <source>%n list(s) imported from %1 (key %2), after your own lists.</source>
        <translation>
            <numerusform>%n Liste aus %1 importiert (Schlüssel %2), hinter Ihren eigenen Listen.</numerusform>
            <numerusform>%n Listen aus %1 importiert (Schlüssel %2), hinter Ihren eigenen Listen.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 holds %2 MB, more than the %3 MB of the largest registry file Plenwick imports. Export only the Plenwick key with regedit, and import that file. Nothing was imported.</source>
        <translation>%1 ist %2 MB groß, mehr als die %3 MB der größten Registrierungsdatei, die Plenwick importiert. Exportieren Sie mit regedit nur den Schlüssel von Plenwick und importieren Sie diese Datei. Es wurde nichts importiert.</translation>
    </message>
    <message>
        <source>%1 does not fit in memory. Nothing was imported.</source>
        <translation>%1 passt nicht in den Arbeitsspeicher. Es wurde nichts importiert.</translation>
    </message>
</context>
<context>
    <name>RegFile</name>
    <message>
        <source>Failed to set data for &apos;%1&apos; (%2)</source>
        <translation>Daten für „%1“ konnten nicht geschrieben werden (%2)</translation>
    </message>
    <message>
        <source>it is a symbolic link that leads round in a loop</source>
        <translation>sie ist eine symbolische Verknüpfung, die im Kreis führt</translation>
    </message>
    <message>
        <source>it is a symbolic link to &apos;%1&apos;, in a folder that does not exist</source>
        <translation>sie ist eine symbolische Verknüpfung auf „%1“, in einem Ordner, den es nicht gibt</translation>
    </message>
    <message>
        <source>cannot create the folder &apos;%1&apos;</source>
        <translation>der Ordner „%1“ kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>cannot set the file&apos;s permissions: %1</source>
        <translation>die Zugriffsrechte der Datei können nicht gesetzt werden: %1</translation>
    </message>
    <message>
        <source>cannot flush the folder: %1</source>
        <translation>der Ordner kann nicht auf die Platte geschrieben werden: %1</translation>
    </message>
    <message>
        <source>it could not be written</source>
        <translation>sie konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>another program holds the lock file &apos;%1&apos;</source>
        <translation>ein anderes Programm hält die Sperrdatei „%1“</translation>
    </message>
    <message>
        <source>no right to create the lock file &apos;%1&apos; in its folder</source>
        <translation>kein Recht, die Sperrdatei „%1“ in ihrem Ordner anzulegen</translation>
    </message>
    <message>
        <source>cannot create the lock file &apos;%1&apos;: %2</source>
        <translation>die Sperrdatei „%1“ kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>sie ist ein Ordner</translation>
    </message>
    <message>
        <source>cannot read &apos;%1&apos;: %2</source>
        <translation>„%1“ kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is in the way of the lock file: it is a folder; remove it so that Plenwick can save</source>
        <translation>„%1“ steht der Sperrdatei im Weg: Es ist ein Ordner. Entfernen Sie ihn, damit Plenwick speichern kann</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is in the way of the lock file: it is not a plain file; remove it so that Plenwick can save</source>
        <translation>„%1“ steht der Sperrdatei im Weg: Es ist keine gewöhnliche Datei. Entfernen Sie sie, damit Plenwick speichern kann</translation>
    </message>
</context>
<context>
    <name>RegFormat</name>
    <message>
        <source>the file ends in the middle of a UTF-16 character</source>
        <translation>die Datei endet mitten in einem UTF-16-Zeichen</translation>
    </message>
    <message>
        <source>the line is not valid UTF-16</source>
        <translation>die Zeile ist kein gültiges UTF-16</translation>
    </message>
    <message>
        <source>not a registry file: the first line must be &quot;REGEDIT4&quot; or &quot;Windows Registry Editor Version 5.00&quot;</source>
        <translation>keine Registrierungsdatei: Die erste Zeile muss „REGEDIT4“ oder „Windows Registry Editor Version 5.00“ lauten</translation>
    </message>
    <message>
        <source>neither a key, a value nor a comment</source>
        <translation>weder ein Schlüssel noch ein Wert noch ein Kommentar</translation>
    </message>
    <message>
        <source>a key line must end with &quot;]&quot;</source>
        <translation>eine Schlüsselzeile muss mit „]“ enden</translation>
    </message>
    <message>
        <source>the key lies outside %1</source>
        <translation>der Schlüssel liegt außerhalb von %1</translation>
    </message>
    <message>
        <source>the root key cannot be deleted</source>
        <translation>der Stammschlüssel kann nicht gelöscht werden</translation>
    </message>
    <message>
        <source>the key path has an empty name</source>
        <translation>der Schlüsselpfad enthält einen leeren Namen</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a list of hex bytes</source>
        <translation>„%1“ ist keine Liste hexadezimaler Bytes</translation>
    </message>
    <message>
        <source>the value goes on past the end of the file</source>
        <translation>der Wert geht über das Ende der Datei hinaus</translation>
    </message>
    <message>
        <source>a value before any key</source>
        <translation>ein Wert vor jedem Schlüssel</translation>
    </message>
    <message>
        <source>&quot;=&quot; expected after the value name</source>
        <translation>„=“ nach dem Wertnamen erwartet</translation>
    </message>
    <message>
        <source>unexpected characters after the text</source>
        <translation>unerwartete Zeichen nach dem Text</translation>
    </message>
    <message>
        <source>a dword needs 1 to 8 hex digits</source>
        <translation>ein dword braucht 1 bis 8 Hexadezimalziffern</translation>
    </message>
    <message>
        <source>a hex(n) type needs 1 to 8 hex digits</source>
        <translation>ein hex(n)-Typ braucht 1 bis 8 Hexadezimalziffern</translation>
    </message>
    <message>
        <source>a UTF-16 text with an odd number of bytes</source>
        <translation>ein UTF-16-Text mit einer ungeraden Anzahl Bytes</translation>
    </message>
    <message>
        <source>the text is not valid UTF-16</source>
        <translation>der Text ist kein gültiges UTF-16</translation>
    </message>
    <message>
        <source>unknown kind of value</source>
        <translation>unbekannte Art von Wert</translation>
    </message>
    <message>
        <source>The store file &apos;%1&apos; cannot be read: line %2: %3</source>
        <translation>Die Listendatei „%1“ kann nicht gelesen werden: Zeile %2: %3</translation>
    </message>
    <message>
        <source>The store file &apos;%1&apos; cannot be read: %2</source>
        <translation>Die Listendatei „%1“ kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>unknown escape in the value name</source>
        <translation>unbekannte Escape-Sequenz im Wertnamen</translation>
    </message>
    <message>
        <source>the value name has no closing quote</source>
        <translation>dem Wertnamen fehlt das schließende Anführungszeichen</translation>
    </message>
    <message>
        <source>unknown escape in the text</source>
        <translation>unbekannte Escape-Sequenz im Text</translation>
    </message>
    <message>
        <source>the text has no closing quote</source>
        <translation>dem Text fehlt das schließende Anführungszeichen</translation>
    </message>
    <message>
        <source>the key lies more than %1 levels deep</source>
        <translation>der Schlüssel liegt mehr als %1 Ebenen tief</translation>
    </message>
</context>
<context>
    <name>ShellAPI</name>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
</context>
<context>
    <name>SingleInstance</name>
    <message>
        <source>could not lock &apos;%1&apos;</source>
        <translation>„%1“ konnte nicht gesperrt werden</translation>
    </message>
    <message>
        <source>the running copy did not answer</source>
        <translation>das laufende Plenwick hat nicht geantwortet</translation>
    </message>
</context>
<context>
    <name>SyncEngine</name>
    <message>
        <source>The list &quot;%1&quot; could not be read from the server, so it was not synchronised: %2</source>
        <translation>Die Liste „%1“ konnte nicht vom Server gelesen werden und wurde daher nicht synchronisiert: %2</translation>
    </message>
    <message>
        <source>A task of the list &quot;%1&quot; on the server is larger than %2 KB: Plenwick leaves it there as it is.</source>
        <translation>Eine Aufgabe der Liste „%1“ auf dem Server ist größer als %2 KB: Plenwick lässt sie dort, wie sie ist.</translation>
    </message>
    <message>
        <source>The server does not let this account change the list &quot;%1&quot;: Plenwick takes its changes from the server and writes nothing there.</source>
        <translation>Der Server lässt dieses Konto die Liste „%1“ nicht ändern: Plenwick übernimmt ihre Änderungen vom Server und schreibt nichts dorthin.</translation>
    </message>
    <message>
        <source>The list &quot;%1&quot; could not be written to the server: %2</source>
        <translation>Die Liste „%1“ konnte nicht auf den Server geschrieben werden: %2</translation>
    </message>
    <message>
        <source>The server refused Plenwick&apos;s changes to the list &quot;%1&quot; %2 times in a row as changed meanwhile. Plenwick keeps both versions and tries again, less and less often.</source>
        <translation>Der Server hat die Änderungen von Plenwick an der Liste „%1“ %2-mal hintereinander abgelehnt, weil sich inzwischen etwas geändert hatte. Plenwick behält beide Fassungen und versucht es erneut, immer seltener.</translation>
    </message>
    <message>
        <source>The list &quot;%1&quot; on the server is back as it was at an earlier sync (restored from a backup?): the tasks it lost since then are sent to it again, not deleted here.</source>
        <translation>Die Liste „%1“ auf dem Server ist wieder so wie bei einer früheren Synchronisation (aus einer Sicherung wiederhergestellt?): Die Aufgaben, die ihr seitdem fehlen, werden erneut hochgeladen und hier nicht gelöscht.</translation>
    </message>
    <message>
        <source>The list &quot;%1&quot; is not synchronised yet: the server has a list of that name that it could not read, and making another would give it two. Plenwick tries again at each sync.</source>
        <translation>Die Liste „%1“ wird noch nicht synchronisiert: Der Server hat eine Liste dieses Namens, die er nicht lesen konnte, und eine weitere anzulegen gäbe ihm zwei. Plenwick versucht es bei jeder Synchronisation erneut.</translation>
    </message>
    <message>
        <source>The list &quot;%1&quot; on the server is a calendar that also holds events: its tasks were completed there, and the calendar with its events was kept.</source>
        <translation>Die Liste „%1“ auf dem Server ist ein Kalender, der auch Termine enthält: Ihre Aufgaben wurden dort erledigt, und der Kalender mit seinen Terminen wurde behalten.</translation>
    </message>
    <message>
        <source>The server does not let this account delete the list &quot;%1&quot;: it comes back with its tasks as they are there.</source>
        <translation>Der Server lässt dieses Konto die Liste „%1“ nicht löschen: Sie kommt mit ihren Aufgaben zurück, wie sie dort sind.</translation>
    </message>
</context>
<context>
    <name>SyncLibrary</name>
    <message>
        <source>Plenwick cannot synchronise: its library %1 could not be loaded.

%2</source>
        <translation>Plenwick kann nicht synchronisieren: Seine Bibliothek %1 konnte nicht geladen werden.

%2</translation>
    </message>
    <message>
        <source>The file is damaged or not made for this computer.</source>
        <translation>Die Datei ist beschädigt oder nicht für diesen Computer gemacht.</translation>
    </message>
    <message>
        <source>It belongs to another version of Plenwick.</source>
        <translation>Sie gehört zu einer anderen Version von Plenwick.</translation>
    </message>
</context>
<context>
    <name>SyncStateFile</name>
    <message>
        <source>The sync&apos;s state in &apos;%1&apos; cannot be read: %2</source>
        <translation>Der Synchronisationsstand in „%1“ kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 is not an object</source>
        <translation>%1 ist kein Objekt</translation>
    </message>
    <message>
        <source>task %1 of %2</source>
        <translation>Aufgabe %1 von %2</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>es ist ein Ordner</translation>
    </message>
    <message>
        <source>%1 at byte %2</source>
        <translation>%1 bei Byte %2</translation>
    </message>
    <message>
        <source>it is not a JSON object</source>
        <translation>es ist kein JSON-Objekt</translation>
    </message>
    <message>
        <source>the file</source>
        <translation>der Datei</translation>
    </message>
    <message>
        <source>its version %1 is not %2, the one this Plenwick writes</source>
        <translation>ihre Version %1 ist nicht %2, die dieses Plenwick schreibt</translation>
    </message>
    <message>
        <source>&quot;lastSync&quot; is not a date and time</source>
        <translation>„lastSync“ ist kein Datum mit Uhrzeit</translation>
    </message>
    <message>
        <source>list %1</source>
        <translation>Liste %1</translation>
    </message>
    <message>
        <source>The sync&apos;s state &apos;%1&apos; cannot be removed: %2</source>
        <translation>Der Synchronisationsstand „%1“ kann nicht entfernt werden: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; of %2 is not a string</source>
        <translation>„%1“ in %2 ist keine Zeichenkette</translation>
    </message>
    <message>
        <source>&quot;%1&quot; of %2 is not base64</source>
        <translation>„%1“ in %2 ist kein Base64</translation>
    </message>
    <message>
        <source>&quot;%1&quot; of %2 is not an integer</source>
        <translation>„%1“ in %2 ist keine ganze Zahl</translation>
    </message>
    <message>
        <source>&quot;%1&quot; of %2 is not an array</source>
        <translation>„%1“ in %2 ist kein Array</translation>
    </message>
    <message>
        <source>task %1 of %2 is not base64</source>
        <translation>Aufgabe %1 von %2 ist kein Base64</translation>
    </message>
    <message>
        <source>deletion %1</source>
        <translation>Löschung %1</translation>
    </message>
    <message>
        <source>reopened task %1</source>
        <translation>wieder geöffnete Aufgabe %1</translation>
    </message>
    <message>
        <source>&quot;%1&quot; of %2 is not true or false</source>
        <translation>„%1“ in %2 ist weder wahr noch falsch</translation>
    </message>
    <message>
        <source>trouble %1</source>
        <translation>Störung %1</translation>
    </message>
    <message>
        <source>state %1 of %2 is not a string</source>
        <translation>Stand %1 von %2 ist keine Zeichenkette</translation>
    </message>
    <message>
        <source>list left behind %1</source>
        <translation>zurückgelassene Liste %1</translation>
    </message>
</context>
<context>
    <name>TDialog</name>
    <message>
        <source>Cannot make a visible window modal</source>
        <translation>Ein sichtbares Fenster kann nicht modal werden</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>To Do Lists</source>
        <translation>Aufgabenlisten</translation>
    </message>
    <message>
        <source>Tasks</source>
        <translation>Aufgaben</translation>
    </message>
    <message>
        <source>Add New List</source>
        <translation>Neue Liste hinzufügen</translation>
    </message>
    <message>
        <source>Delete Selected List</source>
        <translation>Ausgewählte Liste löschen</translation>
    </message>
    <message>
        <source>Sort List</source>
        <translation>Liste sortieren</translation>
    </message>
    <message>
        <source>Add New Task</source>
        <translation>Neue Aufgabe hinzufügen</translation>
    </message>
    <message>
        <source>Delete Selected Task</source>
        <translation>Ausgewählte Aufgabe löschen</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Export to a Text File</source>
        <translation>In eine Textdatei exportieren</translation>
    </message>
    <message>
        <source>Stay On Top</source>
        <translation>Immer im Vordergrund</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Synchronise…</source>
        <translation>Synchronisieren …</translation>
    </message>
    <message>
        <source>Lists</source>
        <translation>Listen</translation>
    </message>
    <message>
        <source>Sorted</source>
        <translation>Sortiert</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über Plenwick</translation>
    </message>
    <message>
        <source>F</source>
        <comment>hot key: a letter of the File menu&apos;s caption</comment>
        <translation>D</translation>
    </message>
    <message>
        <source>L</source>
        <comment>hot key: a letter of the Lists menu&apos;s caption</comment>
        <translation>L</translation>
    </message>
    <message>
        <source>T</source>
        <comment>hot key: a letter of the Tasks menu&apos;s caption</comment>
        <translation>A</translation>
    </message>
    <message>
        <source>H</source>
        <comment>hot key: a letter of the Help menu&apos;s caption</comment>
        <translation>H</translation>
    </message>
    <message>
        <source>Text files (*.txt)|*.TXT</source>
        <translation>Textdateien (*.txt)|*.TXT</translation>
    </message>
    <message>
        <source>Save to Text File</source>
        <translation>In Textdatei speichern</translation>
    </message>
    <message>
        <source>Export to Text file</source>
        <translation>In Textdatei exportieren</translation>
    </message>
    <message>
        <source>File I/O error.</source>
        <translation>Fehler beim Schreiben der Datei.</translation>
    </message>
    <message>
        <source>Your lists could not be saved. Close Plenwick without saving them?</source>
        <translation>Ihre Listen konnten nicht gespeichert werden. Plenwick schließen, ohne sie zu speichern?</translation>
    </message>
    <message>
        <source>The store file was changed by another program since Plenwick last read or saved it. That version is kept as &apos;%1&apos;; the store now holds the lists you see.</source>
        <translation>Die Listendatei wurde von einem anderen Programm geändert, seit Plenwick sie zuletzt gelesen oder gespeichert hat. Diese Fassung wird als „%1“ aufbewahrt; die Listendatei enthält jetzt die Listen, die Sie sehen.</translation>
    </message>
    <message>
        <source>Synchronise</source>
        <translation>Synchronisieren</translation>
    </message>
    <message>
        <source>No secret store runs on this desktop: Plenwick keeps the password in memory only and asks for it at each start.</source>
        <translation>Auf dieser Arbeitsumgebung läuft kein Passwortspeicher: Plenwick behält das Passwort nur im Arbeitsspeicher und fragt bei jedem Start danach.</translation>
    </message>
    <message>
        <source>%1

Plenwick does not synchronise your lists until the file is removed or File &gt; Synchronise… is set up again.</source>
        <translation>%1

Plenwick synchronisiert Ihre Listen erst wieder, wenn die Datei entfernt oder Datei &gt; Synchronisieren … neu eingerichtet ist.</translation>
    </message>
    <message>
        <source>The password for %1 on %2:</source>
        <translation>Das Passwort für %1 auf %2:</translation>
    </message>
    <message>
        <source>The secret store did not give the password: %1

%2</source>
        <translation>Der Passwortspeicher hat das Passwort nicht herausgegeben: %1

%2</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>unbekannter Fehler</translation>
    </message>
    <message>
        <source>Your lists could not be synchronised with %1.

%2

Plenwick keeps them and tries again later, without saying so again until a sync succeeds.</source>
        <translation>Ihre Listen konnten nicht mit %1 synchronisiert werden.

%2

Plenwick behält sie und versucht es später erneut, ohne es noch einmal zu melden, bis eine Synchronisation gelingt.</translation>
    </message>
    <message>
        <source>Plenwick: not synchronised: %1</source>
        <translation>Plenwick: nicht synchronisiert: %1</translation>
    </message>
    <message>
        <source>Plenwick: synchronised %1</source>
        <translation>Plenwick: synchronisiert am %1</translation>
    </message>
    <message>
        <source>Plenwick: not synchronised yet</source>
        <translation>Plenwick: noch nicht synchronisiert</translation>
    </message>
    <message>
        <source>The sync could not be set up: %1</source>
        <translation>Die Synchronisation konnte nicht eingerichtet werden: %1</translation>
    </message>
    <message>
        <source>The password could not be kept in the secret store: %1

Plenwick asks for it at the next start.</source>
        <translation>Das Passwort konnte nicht im Passwortspeicher abgelegt werden: %1

Plenwick fragt beim nächsten Start danach.</translation>
    </message>
    <message>
        <source>Your to-do lists. Enter or a click shows a list&apos;s tasks in the pane below.</source>
        <translation>Ihre Aufgabenlisten. Die Eingabetaste oder ein Klick zeigt die Aufgaben einer Liste im Bereich darunter.</translation>
    </message>
    <message>
        <source>List name</source>
        <translation>Name der Liste</translation>
    </message>
    <message>
        <source>Enter keeps the name, Escape drops it.</source>
        <translation>Die Eingabetaste übernimmt den Namen, Escape verwirft ihn.</translation>
    </message>
    <message>
        <source>Task</source>
        <translation>Aufgabe</translation>
    </message>
    <message>
        <source>Enter keeps the task, Escape drops it.</source>
        <translation>Die Eingabetaste übernimmt die Aufgabe, Escape verwirft sie.</translation>
    </message>
    <message>
        <source>The tasks of the list &quot;%1&quot;.</source>
        <translation>Die Aufgaben der Liste „%1“.</translation>
    </message>
    <message>
        <source>No list is chosen: the tasks of the list you click above show here.</source>
        <translation>Keine Liste gewählt: Hier erscheinen die Aufgaben der Liste, die Sie oben anklicken.</translation>
    </message>
    <message>
        <source>%1

Plenwick starts with no lists and leaves the file as it is: it cannot save your lists until you may read and write that file.</source>
        <translation>%1

Plenwick startet ohne Listen und lässt die Datei, wie sie ist: Ihre Listen können erst gespeichert werden, wenn Sie diese Datei lesen und schreiben dürfen.</translation>
    </message>
    <message>
        <source>%1

The file was kept as &apos;%2&apos;. Plenwick starts with no lists.</source>
        <translation>%1

Die Datei wurde als „%2“ aufbewahrt. Plenwick startet ohne Listen.</translation>
    </message>
    <message numerus="yes">
        <source>Your lists could not be saved.

%1

Plenwick keeps them and tries again with each change and every %n second(s), without saying so again until a save succeeds. File &gt; Export to a Text File keeps a copy of them meanwhile.</source>
        <translation>
            <numerusform>Ihre Listen konnten nicht gespeichert werden.

%1

Plenwick behält sie und versucht es bei jeder Änderung und jede Sekunde erneut, ohne es noch einmal zu melden, bis das Speichern gelingt. Mit Datei &gt; In eine Textdatei exportieren sichern Sie sie bis dahin.</numerusform>
            <numerusform>Ihre Listen konnten nicht gespeichert werden.

%1

Plenwick behält sie und versucht es bei jeder Änderung und alle %n Sekunden erneut, ohne es noch einmal zu melden, bis das Speichern gelingt. Mit Datei &gt; In eine Textdatei exportieren sichern Sie sie bis dahin.</numerusform>
        </translation>
    </message>
    <message>
        <source>The store file &apos;%1&apos; holds lists or tasks beyond the counts it gives (&quot;No Lists&quot;, &quot;Tasks&quot;) or values that belong to no list or task: they were not read.</source>
        <translation>Die Listendatei „%1“ enthält mehr Listen oder Aufgaben, als ihre Zähler angeben („No Lists“, „Tasks“), oder Werte, die zu keiner Liste und keiner Aufgabe gehören: Sie wurden nicht gelesen.</translation>
    </message>
    <message>
        <source>The store file &apos;%1&apos; counts more tasks for a list (&quot;Tasks&quot;) than it holds: the list&apos;s tasks end with its last task in the file, and a task missing before that one is an empty task.</source>
        <translation>Die Listendatei „%1“ zählt für eine Liste mehr Aufgaben („Tasks“), als sie enthält: Die Aufgaben der Liste enden mit ihrer letzten Aufgabe in der Datei, und eine davor fehlende Aufgabe ist eine leere Aufgabe.</translation>
    </message>
    <message>
        <source>The store file &apos;%1&apos; has a list with more than %2 tasks missing between the tasks it holds: the list&apos;s tasks end before that gap, and the tasks after it were not read.</source>
        <translation>In der Listendatei „%1“ fehlen bei einer Liste mehr als %2 Aufgaben zwischen den vorhandenen: Die Aufgaben der Liste enden vor dieser Lücke, die Aufgaben danach wurden nicht gelesen.</translation>
    </message>
    <message>
        <source>Plenwick shows what it read, and keeps the file as it is under a dated name beside it before it next saves.</source>
        <translation>Plenwick zeigt, was gelesen wurde, und bewahrt die Datei vor dem nächsten Speichern unverändert unter einem Namen mit Datum daneben auf.</translation>
    </message>
    <message>
        <source>This window lacked %1 list(s) and %2 task(s) of your lists on %3 that you did not delete here (the store file was damaged, read in part, replaced or older). They are back, as the server holds them.</source>
        <translation>Diesem Fenster fehlten %1 Liste(n) und %2 Aufgabe(n) Ihrer Listen auf %3, die Sie hier nicht gelöscht haben (die Listendatei war beschädigt, nur zum Teil gelesen, ersetzt oder älter). Sie sind wieder da, so wie der Server sie hat.</translation>
    </message>
    <message>
        <source>Plenwick: %1</source>
        <translation>Plenwick: %1</translation>
    </message>
    <message>
        <source>Plenwick: synchronised %1: %2</source>
        <translation>Plenwick: synchronisiert %1: %2</translation>
    </message>
</context>
<context>
    <name>TListItems</name>
    <message>
        <source>List index out of bounds (%1)</source>
        <translation>Listenindex außerhalb des Bereichs (%1)</translation>
    </message>
</context>
<context>
    <name>TRegistry</name>
    <message>
        <source>Failed to get data for &apos;%1&apos;</source>
        <translation>Daten für „%1“ konnten nicht gelesen werden</translation>
    </message>
    <message>
        <source>Invalid data type for &apos;%1&apos;</source>
        <translation>Ungültiger Datentyp für „%1“</translation>
    </message>
    <message>
        <source>Failed to set data for &apos;%1&apos;</source>
        <translation>Daten für „%1“ konnten nicht geschrieben werden</translation>
    </message>
</context>
<context>
    <name>TSyncDialog</name>
    <message>
        <source>Synchronise</source>
        <translation>Synchronisieren</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>Testen</translation>
    </message>
    <message>
        <source>Stop synchronising</source>
        <translation>Synchronisation beenden</translation>
    </message>
    <message>
        <source>Server address:</source>
        <translation>Serveradresse:</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>Benutzername:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
    <message>
        <source>Give the server&apos;s address.</source>
        <translation>Geben Sie die Adresse des Servers an.</translation>
    </message>
    <message>
        <source>That is not a server address. Give it in full, for example https://cloud.example.org/remote.php/dav</source>
        <translation>Das ist keine Serveradresse. Geben Sie sie vollständig an, zum Beispiel https://cloud.example.org/remote.php/dav</translation>
    </message>
    <message>
        <source>Give the user name and password in their own fields, not in the address.</source>
        <translation>Geben Sie Benutzername und Passwort in ihren eigenen Feldern an, nicht in der Adresse.</translation>
    </message>
    <message>
        <source>Plenwick sends your password only encrypted: the address must begin with https://. Plain http:// is accepted only for a server on this computer (localhost, 127.0.0.1, ::1).</source>
        <translation>Plenwick sendet Ihr Passwort nur verschlüsselt: Die Adresse muss mit https:// beginnen. Einfaches http:// wird nur für einen Server auf diesem Computer angenommen (localhost, 127.0.0.1, ::1).</translation>
    </message>
    <message>
        <source>Last synchronised: %1</source>
        <translation>Zuletzt synchronisiert: %1</translation>
    </message>
    <message>
        <source>Not synchronised yet.</source>
        <translation>Noch nicht synchronisiert.</translation>
    </message>
    <message>
        <source>Last error: %1</source>
        <translation>Letzter Fehler: %1</translation>
    </message>
    <message>
        <source>Give your user name on the server.</source>
        <translation>Geben Sie Ihren Benutzernamen auf dem Server an.</translation>
    </message>
    <message>
        <source>Give your password on the server.</source>
        <translation>Geben Sie Ihr Passwort auf dem Server an.</translation>
    </message>
    <message>
        <source>Testing…</source>
        <translation>Wird getestet …</translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation>Fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Connected. The account has no task lists yet: Plenwick creates one for each of your lists.</source>
        <translation>Verbunden. Das Konto hat noch keine Aufgabenlisten: Plenwick legt für jede Ihrer Listen eine an.</translation>
    </message>
    <message numerus="yes">
        <source>Connected. The account has %n task list(s).</source>
        <translation>
            <numerusform>Verbunden. Das Konto hat %n Aufgabenliste.</numerusform>
            <numerusform>Verbunden. Das Konto hat %n Aufgabenlisten.</numerusform>
        </translation>
    </message>
    <message>
        <source>Result of the test</source>
        <translation>Ergebnis des Tests</translation>
    </message>
    <message>
        <source>State of the synchronisation</source>
        <translation>Stand der Synchronisation</translation>
    </message>
    <message>
        <source>Stop synchronising with %1? Your lists stay here and on the server.</source>
        <translation>Die Synchronisation mit %1 beenden? Ihre Listen bleiben hier und auf dem Server.</translation>
    </message>
    <message>
        <source>Synchronise now</source>
        <translation>Jetzt synchronisieren</translation>
    </message>
    <message>
        <source>Last synchronised at %1: %2.</source>
        <translation>Zuletzt synchronisiert um %1: %2.</translation>
    </message>
    <message numerus="yes">
        <source>Reading %L1 of %Ln list(s)…</source>
        <translation>
            <numerusform>Lese %L1 von %Ln Liste…</numerusform>
            <numerusform>Lese %L1 von %Ln Listen…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Sending %L1 of %Ln task(s)…</source>
        <translation>
            <numerusform>Sende %L1 von %Ln Aufgabe…</numerusform>
            <numerusform>Sende %L1 von %Ln Aufgaben…</numerusform>
        </translation>
    </message>
    <message>
        <source>Looking for your lists on the server…</source>
        <translation>Suche Ihre Listen auf dem Server…</translation>
    </message>
    <message numerus="yes">
        <source>%Ln task(s) completed elsewhere</source>
        <translation>
            <numerusform>%Ln Aufgabe anderswo erledigt</numerusform>
            <numerusform>%Ln Aufgaben anderswo erledigt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln task(s) deleted elsewhere</source>
        <translation>
            <numerusform>%Ln Aufgabe anderswo gelöscht</numerusform>
            <numerusform>%Ln Aufgaben anderswo gelöscht</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln list(s) deleted elsewhere</source>
        <translation>
            <numerusform>%Ln Liste anderswo gelöscht</numerusform>
            <numerusform>%Ln Listen anderswo gelöscht</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln task(s) from the server</source>
        <translation>
            <numerusform>%Ln Aufgabe vom Server</numerusform>
            <numerusform>%Ln Aufgaben vom Server</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln list(s) from the server</source>
        <translation>
            <numerusform>%Ln Liste vom Server</numerusform>
            <numerusform>%Ln Listen vom Server</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln task(s) sent</source>
        <translation>
            <numerusform>%Ln Aufgabe gesendet</numerusform>
            <numerusform>%Ln Aufgaben gesendet</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln list(s) sent</source>
        <translation>
            <numerusform>%Ln Liste gesendet</numerusform>
            <numerusform>%Ln Listen gesendet</numerusform>
        </translation>
    </message>
    <message>
        <source>nothing changed</source>
        <translation>nichts geändert</translation>
    </message>
    <message>
        <source>, </source>
        <comment>between the parts of what a sync changed</comment>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>Tovandleabout</name>
    <message>
        <source>About</source>
        <translation>Über Plenwick</translation>
    </message>
    <message>
        <source>Visit Our Website</source>
        <translation>Besuchen Sie unsere Website</translation>
    </message>
    <message>
        <source>Email us</source>
        <translation>Schreiben Sie uns</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>WineRegFormat</name>
    <message>
        <source>not a Wine registry file: the first line must be &quot;%1&quot;</source>
        <translation>keine Registrierungsdatei von Wine: Die erste Zeile muss „%1“ lauten</translation>
    </message>
    <message>
        <source>neither a key, a value nor a comment</source>
        <translation>weder ein Schlüssel noch ein Wert noch ein Kommentar</translation>
    </message>
    <message>
        <source>a second &quot;All keys relative to&quot; line</source>
        <translation>eine zweite Zeile „All keys relative to“</translation>
    </message>
    <message>
        <source>keys relative to an unknown root &quot;%1&quot;</source>
        <translation>Schlüssel relativ zu einer unbekannten Wurzel „%1“</translation>
    </message>
    <message>
        <source>a key before the &quot;All keys relative to&quot; line</source>
        <translation>ein Schlüssel vor der Zeile „All keys relative to“</translation>
    </message>
    <message>
        <source>the key path has an empty name</source>
        <translation>der Schlüsselpfad enthält einen leeren Namen</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a list of hex bytes</source>
        <translation>„%1“ ist keine Liste hexadezimaler Bytes</translation>
    </message>
    <message>
        <source>a value before any key</source>
        <translation>ein Wert vor jedem Schlüssel</translation>
    </message>
    <message>
        <source>the value goes on past the end of the file</source>
        <translation>der Wert geht über das Ende der Datei hinaus</translation>
    </message>
    <message>
        <source>&quot;=&quot; expected after the value name</source>
        <translation>„=“ nach dem Wertnamen erwartet</translation>
    </message>
    <message>
        <source>a str(n) type needs hex digits and a quoted text</source>
        <translation>ein str(n)-Typ braucht Hexadezimalziffern und einen Text in Anführungszeichen</translation>
    </message>
    <message>
        <source>unexpected characters after the text</source>
        <translation>unerwartete Zeichen nach dem Text</translation>
    </message>
    <message>
        <source>a dword needs 1 to 8 hex digits</source>
        <translation>ein dword braucht 1 bis 8 Hexadezimalziffern</translation>
    </message>
    <message>
        <source>a hex(n) type needs 1 to 8 hex digits</source>
        <translation>ein hex(n)-Typ braucht 1 bis 8 Hexadezimalziffern</translation>
    </message>
    <message>
        <source>the text is not valid UTF-16</source>
        <translation>der Text ist kein gültiges UTF-16</translation>
    </message>
    <message>
        <source>unknown kind of value</source>
        <translation>unbekannte Art von Wert</translation>
    </message>
    <message>
        <source>the key line ends in a backslash</source>
        <translation>die Schlüsselzeile endet mit einem Backslash</translation>
    </message>
    <message>
        <source>the key line has \x without hex digits</source>
        <translation>die Schlüsselzeile enthält \x ohne Hexadezimalziffern</translation>
    </message>
    <message>
        <source>the key line has no closing &quot;]&quot;</source>
        <translation>der Schlüsselzeile fehlt das schließende „]“</translation>
    </message>
    <message>
        <source>the value name ends in a backslash</source>
        <translation>der Wertname endet mit einem Backslash</translation>
    </message>
    <message>
        <source>the value name has \x without hex digits</source>
        <translation>der Wertname enthält \x ohne Hexadezimalziffern</translation>
    </message>
    <message>
        <source>the value name has no closing quote</source>
        <translation>dem Wertnamen fehlt das schließende Anführungszeichen</translation>
    </message>
    <message>
        <source>the text ends in a backslash</source>
        <translation>der Text endet mit einem Backslash</translation>
    </message>
    <message>
        <source>the text has \x without hex digits</source>
        <translation>der Text enthält \x ohne Hexadezimalziffern</translation>
    </message>
    <message>
        <source>the text has no closing quote</source>
        <translation>dem Text fehlt das schließende Anführungszeichen</translation>
    </message>
    <message>
        <source>the key lies more than %1 levels deep</source>
        <translation>der Schlüssel liegt mehr als %1 Ebenen tief</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>The lists were handed to the running Plenwick; its window says what it imported.
</source>
        <translation>Die Listen wurden an das laufende Plenwick übergeben; sein Fenster zeigt, was es importiert hat.
</translation>
    </message>
    <message>
        <source>plenwick: the running Plenwick did not take the import: %1
</source>
        <translation>plenwick: das laufende Plenwick hat den Import nicht angenommen: %1
</translation>
    </message>
    <message>
        <source>Plenwick: cannot tell whether another copy runs: %1
</source>
        <translation>Plenwick: Es lässt sich nicht feststellen, ob schon ein anderes Plenwick läuft: %1
</translation>
    </message>
    <message>
        <source>Plenwick is already running, but: %1
</source>
        <translation>Plenwick läuft bereits, aber: %1
</translation>
    </message>
</context>
</TS>
