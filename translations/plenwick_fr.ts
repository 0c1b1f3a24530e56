<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>CalDavClient</name>
    <message>
        <source>The server&apos;s answer to %1 is not a WebDAV multistatus.</source>
        <translation>La réponse du serveur à %1 n’est pas un multistatus WebDAV.</translation>
    </message>
    <message>
        <source>The server&apos;s answer to %1 is not valid XML: %2</source>
        <translation>La réponse du serveur à %1 n’est pas du XML valide&#xa0;: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a server address.</source>
        <translation>«&#xa0;%1&#xa0;» n’est pas une adresse de serveur.</translation>
    </message>
    <message>
        <source>Only https:// addresses can be used (http:// only to this machine), so that the password never crosses the network in the clear.</source>
        <translation>Seules les adresses https:// sont possibles (http:// seulement vers cette machine), pour que le mot de passe ne traverse jamais le réseau en clair.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not an https:// address.</source>
        <translation>«&#xa0;%1&#xa0;» n’est pas une adresse https://.</translation>
    </message>
    <message>
        <source>The sync was stopped.</source>
        <translation>La synchronisation a été arrêtée.</translation>
    </message>
    <message>
        <source>The server refused the user name or password.</source>
        <translation>Le serveur a refusé le nom d’utilisateur ou le mot de passe.</translation>
    </message>
    <message>
        <source>The address %1 was not found.</source>
        <translation>L’adresse %1 est introuvable.</translation>
    </message>
    <message>
        <source>%1 refused the connection.</source>
        <translation>%1 a refusé la connexion.</translation>
    </message>
    <message>
        <source>The secure connection to %1 failed: %2</source>
        <translation>La connexion sécurisée à %1 a échoué&#xa0;: %2</translation>
    </message>
    <message>
        <source>The connection to %1 was lost during %2.</source>
        <translation>La connexion à %1 a été perdue pendant %2.</translation>
    </message>
    <message>
        <source>%1 did not answer in time (%2).</source>
        <translation>%1 n’a pas répondu à temps (%2).</translation>
    </message>
    <message>
        <source>%1 failed: %2</source>
        <translation>%1 a échoué&#xa0;: %2</translation>
    </message>
    <message>
        <source>The server sent %1 to another address (%2); it is not followed.</source>
        <translation>Le serveur a renvoyé %1 vers une autre adresse (%2)&#xa0;; elle n’est pas suivie.</translation>
    </message>
    <message>
        <source>The server answered %1 to %2.</source>
        <translation>Le serveur a répondu %1 à %2.</translation>
    </message>
    <message>
        <source>%1 is not a CalDAV server: it names no calendar home.</source>
        <translation>%1 n’est pas un serveur CalDAV&#xa0;: il n’indique aucun dossier de calendriers.</translation>
    </message>
    <message>
        <source>The server refused the sync token of %1.</source>
        <translation>Le serveur a refusé le jeton de synchronisation de %1.</translation>
    </message>
    <message>
        <source>The server did not rename %1.</source>
        <translation>Le serveur n’a pas renommé %1.</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 secondes</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 Mo</translation>
    </message>
    <message>
        <source>Plenwick sends your password only to a server whose certificate this computer trusts. If you run the server yourself, add its certificate to this computer&apos;s trusted certificates (as root: copy it to /usr/local/share/ca-certificates/ as a .crt file and run update-ca-certificates); otherwise ask whoever runs it.</source>
        <translation>Plenwick n’envoie votre mot de passe qu’à un serveur dont cet ordinateur reconnaît le certificat. Si vous gérez vous-même le serveur, ajoutez son certificat aux certificats de confiance de cet ordinateur (en root&#xa0;: copiez-le dans /usr/local/share/ca-certificates/ sous forme de fichier .crt et lancez update-ca-certificates)&#xa0;; sinon, demandez à qui le gère.</translation>
    </message>
    <message>
        <source>%1 named an address on another server (%2); Plenwick sends nothing there.</source>
        <translation>%1 a indiqué une adresse sur un autre serveur (%2)&#xa0;; Plenwick n’y envoie rien.</translation>
    </message>
    <message>
        <source>%1 sent more than %2 for %3; Plenwick reads no more of it.</source>
        <translation>%1 a envoyé plus de %2 pour %3&#xa0;; Plenwick n’en lit pas davantage.</translation>
    </message>
    <message>
        <source>%1 did not finish its answer within %2 (%3).</source>
        <translation>%1 n’a pas terminé sa réponse en %2 (%3).</translation>
    </message>
    <message>
        <source>%1 did not answer within %2 (%3).</source>
        <translation>%1 n’a pas répondu en %2 (%3).</translation>
    </message>
    <message>
        <source>Too many redirections for %1: the server keeps sending the request on to other addresses. Check the server address: give the one your server&apos;s documentation names for CalDAV (for Nextcloud, https://…/remote.php/dav).</source>
        <translation>Trop de redirections pour %1&#xa0;: le serveur renvoie sans cesse la requête vers d’autres adresses. Vérifiez l’adresse du serveur&#xa0;: indiquez celle que la documentation de votre serveur donne pour CalDAV (pour Nextcloud, https://…/remote.php/dav).</translation>
    </message>
    <message>
        <source>%1 holds %2 task lists; Plenwick synchronises at most %3, so it synchronises none of this account.</source>
        <translation>%1 contient %2 listes de tâches&#xa0;; Plenwick en synchronise au plus %3 et ne synchronise donc aucune liste de ce compte.</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>--import can be given once</source>
        <translation>--import ne peut être donné qu’une fois</translation>
    </message>
    <message>
        <source>--import needs the name of a file</source>
        <translation>--import demande le nom d’un fichier</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>argument inattendu « %1 »</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>option inconnue « %1 »</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; needs a value</source>
        <translation>l’option « %1 » demande une valeur</translation>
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
        <translation>Utilisation : plenwick [OPTION]
Un petit gestionnaire de listes de tâches : des listes nommées de tâches d’une ligne, dans une seule fenêtre.

Sans option, Plenwick ouvre sa fenêtre.

  --import FICHIER  ajouter à la suite des vôtres les listes gardées par la
                    version Windows de Plenwick, puis quitter ; FICHIER est
                    un export de regedit (.reg) ou le system.reg ou user.reg
                    d’un préfixe Wine. Si Plenwick tourne, sa fenêtre les
                    reprend.
  -h, --help        afficher cette aide et quitter
  --version         afficher la version et quitter

Les options habituelles de Qt, comme -platform et -display, sont acceptées.
Vos listes sont gardées dans $XDG_DATA_HOME/plenwick/HKEY_LOCAL_MACHINE.reg
(~/.local/share/plenwick/ par défaut). Voir plenwick(1).
</translation>
    </message>
    <message>
        <source>plenwick: %1 (see &apos;plenwick --help&apos;)</source>
        <translation>plenwick : %1 (voir « plenwick --help »)</translation>
    </message>
</context>
<context>
    <name>DesktopEntry</name>
    <message>
        <source>To-Do List Manager</source>
        <comment>the kind of program, in menus</comment>
        <translation>Gestionnaire de listes de tâches</translation>
    </message>
    <message>
        <source>Keep to-do lists and their tasks in a small window</source>
        <comment>what the program does, in menus and the software centre</comment>
        <translation>Tenir des listes de tâches dans une petite fenêtre</translation>
    </message>
    <message>
        <source>todo;to-do;tasks;list;checklist;</source>
        <comment>search words: each ends in a semicolon, no spaces around them</comment>
        <translation>tâches;à faire;liste;todo;pense-bête;check-list;</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
</context>
<context>
    <name>Dispatch</name>
    <message>
        <source>Unknown exception</source>
        <translation>Exception inconnue</translation>
    </message>
</context>
<context>
    <name>ICalTask</name>
    <message>
        <source>The server&apos;s copy of a task holds no VTODO.</source>
        <translation>La copie d’une tâche sur le serveur ne contient aucun VTODO.</translation>
    </message>
</context>
<context>
    <name>ListImport</name>
    <message>
        <source>%1 is not a file. Nothing was imported.</source>
        <translation>%1 n’est pas un fichier. Rien n’a été importé.</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2.</source>
        <translation>%1 ne peut pas être lu&#xa0;: %2.</translation>
    </message>
    <message>
        <source>%1 is not a registry file: it is neither an export of regedit nor a Wine system.reg or user.reg. Nothing was imported.</source>
        <translation>%1 n’est pas un fichier de registre&#xa0;: ni un export de regedit, ni un system.reg ou user.reg de Wine. Rien n’a été importé.</translation>
    </message>
    <message>
        <source>%1 is damaged at line %2: %3. Nothing was imported.</source>
        <translation>%1 est endommagé à la ligne %2&#xa0;: %3. Rien n’a été importé.</translation>
    </message>
    <message>
        <source>%1 holds no lists of Plenwick: it has none of the keys
  %2
Nothing was imported.</source>
        <translation>%1 ne contient aucune liste de Plenwick&#xa0;: il n’a aucune des clés
  %2
Rien n’a été importé.</translation>
    </message>
    <message>
        <source>Your lists&apos; file %1 cannot be written. Nothing was imported.</source>
        <translation>Le fichier de vos listes %1 ne peut pas être écrit. Rien n’a été importé.</translation>
    </message>
    <message>
        <source>Your own lists in %1 cannot all be read (%2). Start Plenwick once to keep what it can read, then import again. Nothing was imported.</source>
        <translation>Vos propres listes dans %1 ne peuvent pas toutes être lues (%2). Démarrez Plenwick une fois pour qu’il garde ce qu’il peut lire, puis importez de nouveau. Rien n’a été importé.</translation>
    </message>
    <message>
        <source>No list was imported from %1 (key %2).</source>
        <translation>Aucune liste n’a été importée de %1 (clé %2).</translation>
    </message>
    <message>
        <source>
The reading stopped at an error: %1. Lists after it were not imported.</source>
        <translation>
La lecture s’est arrêtée sur une erreur&#xa0;: %1. Les listes suivantes n’ont pas été importées.</translation>
    </message>
    <message numerus="yes">
        <source>List %1 counts %n task(s) but holds %2 values</source>
        <translation>
            <numerusform>la liste %1 compte %n tâche mais contient %2 valeurs</numerusform>
            <numerusform>la liste %1 compte %n tâches mais contient %2 valeurs</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 Start Plenwick once: it keeps the damaged file aside. Nothing was imported.</source>
        <translation>%1 Démarrez Plenwick une fois&#xa0;: il met le fichier endommagé de côté. Rien n’a été importé.</translation>
    </message>
    <message>
        <source>%1 Nothing was imported.</source>
        <translation>%1 Rien n’a été importé.</translation>
    </message>
    <message numerus="yes">
        <source>%n list(s) imported from %1 (key %2), after your own lists.</source>
        <translation>
            <numerusform>%n liste importée de %1 (clé %2), à la suite de vos listes.</numerusform>
            <numerusform>%n listes importées de %1 (clé %2), à la suite de vos listes.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 holds %2 MB, more than the %3 MB of the largest registry file Plenwick imports. Export only the Plenwick key with regedit, and import that file. Nothing was imported.</source>
        <translation>%1 fait %2 Mo, plus que les %3 Mo du plus gros fichier de registre que Plenwick importe. Exportez avec regedit la seule clé de Plenwick, et importez ce fichier. Rien n’a été importé.</translation>
    </message>
    <message>
        <source>%1 does not fit in memory. Nothing was imported.</source>
        <translation>%1 ne tient pas en mémoire. Rien n’a été importé.</translation>
    </message>
</context>
<context>
    <name>RegFile</name>
    <message>
        <source>Failed to set data for &apos;%1&apos; (%2)</source>
        <translation>Impossible d’écrire les données de «&#xa0;%1&#xa0;» (%2)</translation>
    </message>
    <message>
        <source>it is a symbolic link that leads round in a loop</source>
        <translation>c’est un lien symbolique qui tourne en boucle</translation>
    </message>
    <message>
        <source>it is a symbolic link to &apos;%1&apos;, in a folder that does not exist</source>
        <translation>c’est un lien symbolique vers «&#xa0;%1&#xa0;», dans un dossier qui n’existe pas</translation>
    </message>
    <message>
        <source>cannot create the folder &apos;%1&apos;</source>
        <translation>impossible de créer le dossier «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <source>cannot set the file&apos;s permissions: %1</source>
        <translation>impossible de fixer les droits du fichier&#xa0;: %1</translation>
    </message>
    <message>
        <source>cannot flush the folder: %1</source>
        <translation>impossible d’écrire le dossier sur le disque&#xa0;: %1</translation>
    </message>
    <message>
        <source>it could not be written</source>
        <translation>il n’a pas pu être écrit</translation>
    </message>
    <message>
        <source>another program holds the lock file &apos;%1&apos;</source>
        <translation>un autre programme tient le fichier de verrou «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <source>no right to create the lock file &apos;%1&apos; in its folder</source>
        <translation>pas le droit de créer le fichier de verrou «&#xa0;%1&#xa0;» dans son dossier</translation>
    </message>
    <message>
        <source>cannot create the lock file &apos;%1&apos;: %2</source>
        <translation>impossible de créer le fichier de verrou «&#xa0;%1&#xa0;»&#xa0;: %2</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>c’est un dossier</translation>
    </message>
    <message>
        <source>cannot read &apos;%1&apos;: %2</source>
        <translation>impossible de lire «&#xa0;%1&#xa0;»&#xa0;: %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is in the way of the lock file: it is a folder; remove it so that Plenwick can save</source>
        <translation>«&#xa0;%1&#xa0;» gêne le fichier de verrou&#xa0;: c’est un dossier&#xa0;; supprimez-le pour que Plenwick puisse enregistrer</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is in the way of the lock file: it is not a plain file; remove it so that Plenwick can save</source>
        <translation>«&#xa0;%1&#xa0;» gêne le fichier de verrou&#xa0;: ce n’est pas un fichier ordinaire&#xa0;; supprimez-le pour que Plenwick puisse enregistrer</translation>
    </message>
</context>
<context>
    <name>RegFormat</name>
    <message>
        <source>the file ends in the middle of a UTF-16 character</source>
        <translation>le fichier se termine au milieu d’un caractère UTF-16</translation>
    </message>
    <message>
        <source>the line is not valid UTF-16</source>
        <translation>la ligne n’est pas de l’UTF-16 valide</translation>
    </message>
    <message>
        <source>not a registry file: the first line must be &quot;REGEDIT4&quot; or &quot;Windows Registry Editor Version 5.00&quot;</source>
        <translation>pas un fichier de registre&#xa0;: la première ligne doit être «&#xa0;REGEDIT4&#xa0;» ou «&#xa0;Windows Registry Editor Version 5.00&#xa0;»</translation>
    </message>
    <message>
        <source>neither a key, a value nor a comment</source>
        <translation>ni une clé, ni une valeur, ni un commentaire</translation>
    </message>
    <message>
        <source>a key line must end with &quot;]&quot;</source>
        <translation>une ligne de clé doit finir par «&#xa0;]&#xa0;»</translation>
    </message>
    <message>
        <source>the key lies outside %1</source>
        <translation>la clé est en dehors de %1</translation>
    </message>
    <message>
        <source>the root key cannot be deleted</source>
        <translation>la clé racine ne peut pas être supprimée</translation>
    </message>
    <message>
        <source>the key path has an empty name</source>
        <translation>le chemin de la clé contient un nom vide</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a list of hex bytes</source>
        <translation>«&#xa0;%1&#xa0;» n’est pas une liste d’octets hexadécimaux</translation>
    </message>
    <message>
        <source>the value goes on past the end of the file</source>
        <translation>la valeur se poursuit au-delà de la fin du fichier</translation>
    </message>
    <message>
        <source>a value before any key</source>
        <translation>une valeur avant toute clé</translation>
    </message>
    <message>
        <source>&quot;=&quot; expected after the value name</source>
        <translation>«&#xa0;=&#xa0;» attendu après le nom de la valeur</translation>
    </message>
    <message>
        <source>unexpected characters after the text</source>
        <translation>caractères inattendus après le texte</translation>
    </message>
    <message>
        <source>a dword needs 1 to 8 hex digits</source>
        <translation>un dword demande de 1 à 8 chiffres hexadécimaux</translation>
    </message>
    <message>
        <source>a hex(n) type needs 1 to 8 hex digits</source>
        <translation>un type hex(n) demande de 1 à 8 chiffres hexadécimaux</translation>
    </message>
    <message>
        <source>a UTF-16 text with an odd number of bytes</source>
        <translation>un texte UTF-16 d’un nombre impair d’octets</translation>
    </message>
    <message>
        <source>the text is not valid UTF-16</source>
        <translation>le texte n’est pas de l’UTF-16 valide</translation>
    </message>
    <message>
        <source>unknown kind of value</source>
        <translation>type de valeur inconnu</translation>
    </message>
    <message>
        <source>The store file &apos;%1&apos; cannot be read: line %2: %3</source>
        <translation>Le fichier des listes «&#xa0;%1&#xa0;» ne peut pas être lu&#xa0;: ligne %2&#xa0;: %3</translation>
    </message>
    <message>
        <source>The store file &apos;%1&apos; cannot be read: %2</source>
        <translation>Le fichier des listes «&#xa0;%1&#xa0;» ne peut pas être lu&#xa0;: %2</translation>
    </message>
    <message>
        <source>unknown escape in the value name</source>
        <translation>séquence d’échappement inconnue dans le nom de la valeur</translation>
    </message>
    <message>
        <source>the value name has no closing quote</source>
        <translation>il manque au nom de la valeur son guillemet fermant</translation>
    </message>
    <message>
        <source>unknown escape in the text</source>
        <translation>séquence d’échappement inconnue dans le texte</translation>
    </message>
    <message>
        <source>the text has no closing quote</source>
        <translation>il manque au texte son guillemet fermant</translation>
    </message>
    <message>
        <source>the key lies more than %1 levels deep</source>
        <translation>la clé se trouve à plus de %1 niveaux de profondeur</translation>
    </message>
</context>
<context>
    <name>ShellAPI</name>
    <message>
        <source>Restore</source>
        <translation>Restaurer</translation>
    </message>
</context>
<context>
    <name>SingleInstance</name>
    <message>
        <source>could not lock &apos;%1&apos;</source>
        <translation>impossible de verrouiller « %1 »</translation>
    </message>
    <message>
        <source>the running copy did not answer</source>
        <translation>l’exemplaire en cours n’a pas répondu</translation>
    </message>
</context>
<context>
    <name>SyncEngine</name>
    <message>
        <source>The list &quot;%1&quot; could not be read from the server, so it was not synchronised: %2</source>
        <translation>La liste «&#xa0;%1&#xa0;» n’a pas pu être lue sur le serveur et n’a donc pas été synchronisée&#xa0;: %2</translation>
    </message>
    <message>
        <source>A task of the list &quot;%1&quot; on the server is larger than %2 KB: Plenwick leaves it there as it is.</source>
        <translation>Une tâche de la liste «&#xa0;%1&#xa0;» sur le serveur dépasse %2 Ko&#xa0;: Plenwick la laisse telle quelle.</translation>
    </message>
    <message>
        <source>The server does not let this account change the list &quot;%1&quot;: Plenwick takes its changes from the server and writes nothing there.</source>
        <translation>Le serveur ne permet pas à ce compte de modifier la liste «&#xa0;%1&#xa0;»&#xa0;: Plenwick reprend ses modifications depuis le serveur et n’y écrit rien.</translation>
    </message>
    <message>
        <source>The list &quot;%1&quot; could not be written to the server: %2</source>
        <translation>La liste «&#xa0;%1&#xa0;» n’a pas pu être écrite sur le serveur&#xa0;: %2</translation>
    </message>
    <message>
        <source>The server refused Plenwick&apos;s changes to the list &quot;%1&quot; %2 times in a row as changed meanwhile. Plenwick keeps both versions and tries again, less and less often.</source>
        <translation>Le serveur a refusé %2 fois de suite les modifications de Plenwick dans la liste «&#xa0;%1&#xa0;», car elle avait changé entre-temps. Plenwick garde les deux versions et réessaie, de moins en moins souvent.</translation>
    </message>
    <message>
        <source>The list &quot;%1&quot; on the server is back as it was at an earlier sync (restored from a backup?): the tasks it lost since then are sent to it again, not deleted here.</source>
        <translation>La liste «&#xa0;%1&#xa0;» du serveur est revenue à son état d’une synchronisation antérieure (restaurée depuis une sauvegarde&#xa0;?)&#xa0;: les tâches qu’elle a perdues depuis lui sont renvoyées, et ne sont pas supprimées ici.</translation>
    </message>
    <message>
        <source>The list &quot;%1&quot; is not synchronised yet: the server has a list of that name that it could not read, and making another would give it two. Plenwick tries again at each sync.</source>
        <translation>La liste «&#xa0;%1&#xa0;» n’est pas encore synchronisée&#xa0;: le serveur a une liste de ce nom qu’il n’a pas pu lire, et en créer une autre lui en donnerait deux. Plenwick réessaie à chaque synchronisation.</translation>
    </message>
    <message>
        <source>The list &quot;%1&quot; on the server is a calendar that also holds events: its tasks were completed there, and the calendar with its events was kept.</source>
        <translation>La liste «&#xa0;%1&#xa0;» du serveur est un calendrier qui contient aussi des événements&#xa0;: ses tâches y ont été terminées, et le calendrier avec ses événements a été gardé.</translation>
    </message>
    <message>
        <source>The server does not let this account delete the list &quot;%1&quot;: it comes back with its tasks as they are there.</source>
        <translation>Le serveur ne permet pas à ce compte de supprimer la liste «&#xa0;%1&#xa0;»&#xa0;: elle revient avec ses tâches telles qu’elles y sont.</translation>
    </message>
</context>
<context>
    <name>SyncLibrary</name>
    <message>
        <source>Plenwick cannot synchronise: its library %1 could not be loaded.

%2</source>
        <translation>Plenwick ne peut pas synchroniser : sa bibliothèque %1 n’a pas pu être chargée.

%2</translation>
    </message>
    <message>
        <source>The file is damaged or not made for this computer.</source>
        <translation>Le fichier est endommagé ou n’est pas fait pour cet ordinateur.</translation>
    </message>
    <message>
        <source>It belongs to another version of Plenwick.</source>
        <translation>Elle appartient à une autre version de Plenwick.</translation>
    </message>
</context>
<context>
    <name>SyncStateFile</name>
    <message>
        <source>The sync&apos;s state in &apos;%1&apos; cannot be read: %2</source>
        <translation>L’état de synchronisation dans «&#xa0;%1&#xa0;» ne peut pas être lu&#xa0;: %2</translation>
    </message>
    <message>
        <source>%1 is not an object</source>
        <translation>%1 n’est pas un objet</translation>
    </message>
    <message>
        <source>task %1 of %2</source>
        <translation>la tâche %1 de %2</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>c’est un dossier</translation>
    </message>
    <message>
        <source>%1 at byte %2</source>
        <translation>%1 à l’octet %2</translation>
    </message>
    <message>
        <source>it is not a JSON object</source>
        <translation>ce n’est pas un objet JSON</translation>
    </message>
    <message>
        <source>the file</source>
        <translation>le fichier</translation>
    </message>
    <message>
        <source>its version %1 is not %2, the one this Plenwick writes</source>
        <translation>sa version %1 n’est pas %2, celle qu’écrit ce Plenwick</translation>
    </message>
    <message>
        <source>&quot;lastSync&quot; is not a date and time</source>
        <translation>«&#xa0;lastSync&#xa0;» n’est pas une date et une heure</translation>
    </message>
    <message>
        <source>list %1</source>
        <translation>la liste %1</translation>
    </message>
    <message>
        <source>The sync&apos;s state &apos;%1&apos; cannot be removed: %2</source>
        <translation>L’état de synchronisation «&#xa0;%1&#xa0;» ne peut pas être supprimé&#xa0;: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; of %2 is not a string</source>
        <translation>«&#xa0;%1&#xa0;» de %2 n’est pas une chaîne</translation>
    </message>
    <message>
        <source>&quot;%1&quot; of %2 is not base64</source>
        <translation>«&#xa0;%1&#xa0;» de %2 n’est pas du base64</translation>
    </message>
    <message>
        <source>&quot;%1&quot; of %2 is not an integer</source>
        <translation>«&#xa0;%1&#xa0;» de %2 n’est pas un entier</translation>
    </message>
    <message>
        <source>&quot;%1&quot; of %2 is not an array</source>
        <translation>«&#xa0;%1&#xa0;» de %2 n’est pas un tableau</translation>
    </message>
    <message>
        <source>task %1 of %2 is not base64</source>
        <translation>la tâche %1 de %2 n’est pas du base64</translation>
    </message>
    <message>
        <source>deletion %1</source>
        <translation>la suppression %1</translation>
    </message>
    <message>
        <source>reopened task %1</source>
        <translation>la tâche rouverte %1</translation>
    </message>
    <message>
        <source>&quot;%1&quot; of %2 is not true or false</source>
        <translation>«&#xa0;%1&#xa0;» de %2 n’est ni vrai ni faux</translation>
    </message>
    <message>
        <source>trouble %1</source>
        <translation>l’anomalie %1</translation>
    </message>
    <message>
        <source>state %1 of %2 is not a string</source>
        <translation>l’état %1 de %2 n’est pas une chaîne</translation>
    </message>
    <message>
        <source>list left behind %1</source>
        <translation>la liste laissée sur le serveur %1</translation>
    </message>
</context>
<context>
    <name>TDialog</name>
    <message>
        <source>Cannot make a visible window modal</source>
        <translation>Impossible de rendre modale une fenêtre visible</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>To Do Lists</source>
        <translation>Listes de tâches</translation>
    </message>
    <message>
        <source>Tasks</source>
        <translation>Tâches</translation>
    </message>
    <message>
        <source>Add New List</source>
        <translation>Ajouter une liste</translation>
    </message>
    <message>
        <source>Delete Selected List</source>
        <translation>Supprimer la liste sélectionnée</translation>
    </message>
    <message>
        <source>Sort List</source>
        <translation>Trier les listes</translation>
    </message>
    <message>
        <source>Add New Task</source>
        <translation>Ajouter une tâche</translation>
    </message>
    <message>
        <source>Delete Selected Task</source>
        <translation>Supprimer la tâche sélectionnée</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Export to a Text File</source>
        <translation>Exporter dans un fichier texte</translation>
    </message>
    <message>
        <source>Stay On Top</source>
        <translation>Toujours au premier plan</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Synchronise…</source>
        <translation>Synchroniser…</translation>
    </message>
    <message>
        <source>Lists</source>
        <translation>Listes</translation>
    </message>
    <message>
        <source>Sorted</source>
        <translation>Triées</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>F</source>
        <comment>hot key: a letter of the File menu&apos;s caption</comment>
        <translation>F</translation>
    </message>
    <message>
        <source>L</source>
        <comment>hot key: a letter of the Lists menu&apos;s caption</comment>
        <translation>L</translation>
    </message>
    <message>
        <source>T</source>
        <comment>hot key: a letter of the Tasks menu&apos;s caption</comment>
        <translation>T</translation>
    </message>
    <message>
        <source>H</source>
        <comment>hot key: a letter of the Help menu&apos;s caption</comment>
        <translation>A</translation>
    </message>
    <message>
        <source>Text files (*.txt)|*.TXT</source>
        <translation>Fichiers texte (*.txt)|*.TXT</translation>
    </message>
    <message>
        <source>Save to Text File</source>
        <translation>Enregistrer dans un fichier texte</translation>
    </message>
    <message>
        <source>Export to Text file</source>
        <translation>Exporter dans un fichier texte</translation>
    </message>
    <message>
        <source>File I/O error.</source>
        <translation>Erreur d’entrée-sortie sur le fichier.</translation>
    </message>
    <message>
        <source>Your lists could not be saved. Close Plenwick without saving them?</source>
        <translation>Vos listes n’ont pas pu être enregistrées. Fermer Plenwick sans les enregistrer&#xa0;?</translation>
    </message>
    <message>
        <source>The store file was changed by another program since Plenwick last read or saved it. That version is kept as &apos;%1&apos;; the store now holds the lists you see.</source>
        <translation>Le fichier des listes a été modifié par un autre programme depuis que Plenwick l’a lu ou enregistré. Cette version est conservée sous le nom «&#xa0;%1&#xa0;»&#xa0;; le fichier contient maintenant les listes affichées.</translation>
    </message>
    <message>
        <source>Synchronise</source>
        <translation>Synchroniser</translation>
    </message>
    <message>
        <source>No secret store runs on this desktop: Plenwick keeps the password in memory only and asks for it at each start.</source>
        <translation>Aucun trousseau de mots de passe ne fonctionne sur ce bureau&#xa0;: Plenwick garde le mot de passe en mémoire seulement et le redemande à chaque démarrage.</translation>
    </message>
    <message>
        <source>%1

Plenwick does not synchronise your lists until the file is removed or File &gt; Synchronise… is set up again.</source>
        <translation>%1

Plenwick ne synchronise plus vos listes tant que le fichier n’est pas supprimé ou que Fichier &gt; Synchroniser… n’est pas configuré de nouveau.</translation>
    </message>
    <message>
        <source>The password for %1 on %2:</source>
        <translation>Le mot de passe de %1 sur %2&#xa0;:</translation>
    </message>
    <message>
        <source>The secret store did not give the password: %1

%2</source>
        <translation>Le trousseau n’a pas fourni le mot de passe&#xa0;: %1

%2</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>erreur inconnue</translation>
    </message>
    <message>
        <source>Your lists could not be synchronised with %1.

%2

Plenwick keeps them and tries again later, without saying so again until a sync succeeds.</source>
        <translation>Vos listes n’ont pas pu être synchronisées avec %1.

%2

Plenwick les garde et réessaiera plus tard, sans le signaler de nouveau avant qu’une synchronisation réussisse.</translation>
    </message>
    <message>
        <source>Plenwick: not synchronised: %1</source>
        <translation>Plenwick&#xa0;: non synchronisé&#xa0;: %1</translation>
    </message>
    <message>
        <source>Plenwick: synchronised %1</source>
        <translation>Plenwick&#xa0;: synchronisé le %1</translation>
    </message>
    <message>
        <source>Plenwick: not synchronised yet</source>
        <translation>Plenwick&#xa0;: pas encore synchronisé</translation>
    </message>
    <message>
        <source>The sync could not be set up: %1</source>
        <translation>La synchronisation n’a pas pu être configurée&#xa0;: %1</translation>
    </message>
    <message>
        <source>The password could not be kept in the secret store: %1

Plenwick asks for it at the next start.</source>
        <translation>Le mot de passe n’a pas pu être rangé dans le trousseau&#xa0;: %1

Plenwick le redemandera au prochain démarrage.</translation>
    </message>
    <message>
        <source>Your to-do lists. Enter or a click shows a list&apos;s tasks in the pane below.</source>
        <translation>Vos listes de tâches. Entrée ou un clic affiche les tâches d’une liste dans le volet du dessous.</translation>
    </message>
    <message>
        <source>List name</source>
        <translation>Nom de la liste</translation>
    </message>
    <message>
        <source>Enter keeps the name, Escape drops it.</source>
        <translation>Entrée garde le nom, Échap l’abandonne.</translation>
    </message>
    <message>
        <source>Task</source>
        <translation>Tâche</translation>
    </message>
    <message>
        <source>Enter keeps the task, Escape drops it.</source>
        <translation>Entrée garde la tâche, Échap l’abandonne.</translation>
    </message>
    <message>
        <source>The tasks of the list &quot;%1&quot;.</source>
        <translation>Les tâches de la liste «&#xa0;%1&#xa0;».</translation>
    </message>
    <message>
        <source>No list is chosen: the tasks of the list you click above show here.</source>
        <translation>Aucune liste choisie&#xa0;: les tâches de la liste sur laquelle vous cliquez en haut s’affichent ici.</translation>
    </message>
    <message>
        <source>%1

Plenwick starts with no lists and leaves the file as it is: it cannot save your lists until you may read and write that file.</source>
        <translation>%1

Plenwick démarre sans listes et laisse le fichier tel quel&#xa0;: vos listes ne pourront pas être enregistrées tant que vous n’aurez pas le droit de lire et d’écrire ce fichier.</translation>
    </message>
    <message>
        <source>%1

The file was kept as &apos;%2&apos;. Plenwick starts with no lists.</source>
        <translation>%1

Le fichier a été conservé sous le nom «&#xa0;%2&#xa0;». Plenwick démarre sans listes.</translation>
    </message>
    <message numerus="yes">
        <source>Your lists could not be saved.

%1

Plenwick keeps them and tries again with each change and every %n second(s), without saying so again until a save succeeds. File &gt; Export to a Text File keeps a copy of them meanwhile.</source>
        <translation>
            <numerusform>Vos listes n’ont pas pu être enregistrées.

%1

Plenwick les garde et réessaie à chaque modification et toutes les %n seconde, sans le signaler de nouveau avant qu’un enregistrement réussisse. En attendant, Fichier &gt; Exporter dans un fichier texte en garde une copie.</numerusform>
            <numerusform>Vos listes n’ont pas pu être enregistrées.

%1

Plenwick les garde et réessaie à chaque modification et toutes les %n secondes, sans le signaler de nouveau avant qu’un enregistrement réussisse. En attendant, Fichier &gt; Exporter dans un fichier texte en garde une copie.</numerusform>
        </translation>
    </message>
    <message>
        <source>The store file &apos;%1&apos; holds lists or tasks beyond the counts it gives (&quot;No Lists&quot;, &quot;Tasks&quot;) or values that belong to no list or task: they were not read.</source>
        <translation>Le fichier des listes «&#xa0;%1&#xa0;» contient plus de listes ou de tâches que ses compteurs n’en annoncent («&#xa0;No Lists&#xa0;», «&#xa0;Tasks&#xa0;») ou des valeurs qui n’appartiennent à aucune liste ni tâche&#xa0;: elles n’ont pas été lues.</translation>
    </message>
    <message>
        <source>The store file &apos;%1&apos; counts more tasks for a list (&quot;Tasks&quot;) than it holds: the list&apos;s tasks end with its last task in the file, and a task missing before that one is an empty task.</source>
        <translation>Le fichier des listes «&#xa0;%1&#xa0;» compte pour une liste plus de tâches («&#xa0;Tasks&#xa0;») qu’il n’en contient&#xa0;: les tâches de la liste s’arrêtent à sa dernière tâche dans le fichier, et une tâche manquante avant celle-ci est une tâche vide.</translation>
    </message>
    <message>
        <source>The store file &apos;%1&apos; has a list with more than %2 tasks missing between the tasks it holds: the list&apos;s tasks end before that gap, and the tasks after it were not read.</source>
        <translation>Dans le fichier des listes «&#xa0;%1&#xa0;», il manque à une liste plus de %2 tâches entre celles qu’il contient&#xa0;: les tâches de la liste s’arrêtent avant ce trou, et les tâches suivantes n’ont pas été lues.</translation>
    </message>
    <message>
        <source>Plenwick shows what it read, and keeps the file as it is under a dated name beside it before it next saves.</source>
        <translation>Plenwick affiche ce qu’il a lu et, avant le prochain enregistrement, conserve le fichier tel quel à côté, sous un nom daté.</translation>
    </message>
    <message>
        <source>This window lacked %1 list(s) and %2 task(s) of your lists on %3 that you did not delete here (the store file was damaged, read in part, replaced or older). They are back, as the server holds them.</source>
        <translation>Il manquait à cette fenêtre %1 liste(s) et %2 tâche(s) de vos listes sur %3 que vous n’avez pas supprimées ici (le fichier des listes était endommagé, lu en partie, remplacé ou plus ancien). Elles sont de retour, telles que le serveur les contient.</translation>
    </message>
    <message>
        <source>Plenwick: %1</source>
        <translation>Plenwick&#xa0;: %1</translation>
    </message>
    <message>
        <source>Plenwick: synchronised %1: %2</source>
        <translation>Plenwick&#xa0;: synchronisé à %1&#xa0;: %2</translation>
    </message>
</context>
<context>
    <name>TListItems</name>
    <message>
        <source>List index out of bounds (%1)</source>
        <translation>Indice de liste hors limites (%1)</translation>
    </message>
</context>
<context>
    <name>TRegistry</name>
    <message>
        <source>Failed to get data for &apos;%1&apos;</source>
        <translation>Impossible de lire les données de «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <source>Invalid data type for &apos;%1&apos;</source>
        <translation>Type de données non valide pour «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <source>Failed to set data for &apos;%1&apos;</source>
        <translation>Impossible d’écrire les données de «&#xa0;%1&#xa0;»</translation>
    </message>
</context>
<context>
    <name>TSyncDialog</name>
    <message>
        <source>Synchronise</source>
        <translation>Synchroniser</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>Tester</translation>
    </message>
    <message>
        <source>Stop synchronising</source>
        <translation>Arrêter la synchronisation</translation>
    </message>
    <message>
        <source>Server address:</source>
        <translation>Adresse du serveur&#xa0;:</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>Nom d’utilisateur&#xa0;:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Mot de passe&#xa0;:</translation>
    </message>
    <message>
        <source>Give the server&apos;s address.</source>
        <translation>Indiquez l’adresse du serveur.</translation>
    </message>
    <message>
        <source>That is not a server address. Give it in full, for example https://cloud.example.org/remote.php/dav</source>
        <translation>Ce n’est pas une adresse de serveur. Indiquez-la en entier, par exemple https://cloud.example.org/remote.php/dav</translation>
    </message>
    <message>
        <source>Give the user name and password in their own fields, not in the address.</source>
        <translation>Indiquez le nom d’utilisateur et le mot de passe dans leurs propres champs, pas dans l’adresse.</translation>
    </message>
    <message>
        <source>Plenwick sends your password only encrypted: the address must begin with https://. Plain http:// is accepted only for a server on this computer (localhost, 127.0.0.1, ::1).</source>
        <translation>Plenwick n’envoie votre mot de passe que chiffré&#xa0;: l’adresse doit commencer par https://. Le simple http:// n’est accepté que pour un serveur sur cet ordinateur (localhost, 127.0.0.1, ::1).</translation>
    </message>
    <message>
        <source>Last synchronised: %1</source>
        <translation>Dernière synchronisation&#xa0;: %1</translation>
    </message>
    <message>
        <source>Not synchronised yet.</source>
        <translation>Pas encore synchronisé.</translation>
    </message>
    <message>
        <source>Last error: %1</source>
        <translation>Dernière erreur&#xa0;: %1</translation>
    </message>
    <message>
        <source>Give your user name on the server.</source>
        <translation>Indiquez votre nom d’utilisateur sur le serveur.</translation>
    </message>
    <message>
        <source>Give your password on the server.</source>
        <translation>Indiquez votre mot de passe sur le serveur.</translation>
    </message>
    <message>
        <source>Testing…</source>
        <translation>Test en cours…</translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation>Échec&#xa0;: %1</translation>
    </message>
    <message>
        <source>Connected. The account has no task lists yet: Plenwick creates one for each of your lists.</source>
        <translation>Connecté. Le compte n’a pas encore de listes de tâches&#xa0;: Plenwick en crée une pour chacune de vos listes.</translation>
    </message>
    <message numerus="yes">
        <source>Connected. The account has %n task list(s).</source>
        <translation>
            <numerusform>Connecté. Le compte a %n liste de tâches.</numerusform>
            <numerusform>Connecté. Le compte a %n listes de tâches.</numerusform>
        </translation>
    </message>
    <message>
        <source>Result of the test</source>
        <translation>Résultat du test</translation>
    </message>
    <message>
        <source>State of the synchronisation</source>
        <translation>État de la synchronisation</translation>
    </message>
    <message>
        <source>Stop synchronising with %1? Your lists stay here and on the server.</source>
        <translation>Arrêter la synchronisation avec %1&#xa0;? Vos listes restent ici et sur le serveur.</translation>
    </message>
    <message>
        <source>Synchronise now</source>
        <translation>Synchroniser maintenant</translation>
    </message>
    <message>
        <source>Last synchronised at %1: %2.</source>
        <translation>Dernière synchronisation à %1&#xa0;: %2.</translation>
    </message>
    <message numerus="yes">
        <source>Reading %L1 of %Ln list(s)…</source>
        <translation>
            <numerusform>Lecture de %L1 sur %Ln liste…</numerusform>
            <numerusform>Lecture de %L1 sur %Ln listes…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Sending %L1 of %Ln task(s)…</source>
        <translation>
            <numerusform>Envoi de %L1 sur %Ln tâche…</numerusform>
            <numerusform>Envoi de %L1 sur %Ln tâches…</numerusform>
        </translation>
    </message>
    <message>
        <source>Looking for your lists on the server…</source>
        <translation>Recherche de vos listes sur le serveur…</translation>
    </message>
    <message numerus="yes">
        <source>%Ln task(s) completed elsewhere</source>
        <translation>
            <numerusform>%Ln tâche terminée ailleurs</numerusform>
            <numerusform>%Ln tâches terminées ailleurs</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln task(s) deleted elsewhere</source>
        <translation>
            <numerusform>%Ln tâche supprimée ailleurs</numerusform>
            <numerusform>%Ln tâches supprimées ailleurs</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln list(s) deleted elsewhere</source>
        <translation>
            <numerusform>%Ln liste supprimée ailleurs</numerusform>
            <numerusform>%Ln listes supprimées ailleurs</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln task(s) from the server</source>
        <translation>
            <numerusform>%Ln tâche reçue du serveur</numerusform>
            <numerusform>%Ln tâches reçues du serveur</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln list(s) from the server</source>
        <translation>
            <numerusform>%Ln liste reçue du serveur</numerusform>
            <numerusform>%Ln listes reçues du serveur</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln task(s) sent</source>
        <translation>
            <numerusform>%Ln tâche envoyée</numerusform>
            <numerusform>%Ln tâches envoyées</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln list(s) sent</source>
        <translation>
            <numerusform>%Ln liste envoyée</numerusform>
            <numerusform>%Ln listes envoyées</numerusform>
        </translation>
    </message>
    <message>
        <source>nothing changed</source>
        <translation>rien n’a changé</translation>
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
        <translation>À propos de Plenwick</translation>
    </message>
    <message>
        <source>Visit Our Website</source>
        <translation>Visitez notre site</translation>
    </message>
    <message>
        <source>Email us</source>
        <translation>Écrivez-nous</translation>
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
        <translation>pas un fichier de registre Wine&#xa0;: la première ligne doit être «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <source>neither a key, a value nor a comment</source>
        <translation>ni une clé, ni une valeur, ni un commentaire</translation>
    </message>
    <message>
        <source>a second &quot;All keys relative to&quot; line</source>
        <translation>une seconde ligne «&#xa0;All keys relative to&#xa0;»</translation>
    </message>
    <message>
        <source>keys relative to an unknown root &quot;%1&quot;</source>
        <translation>des clés relatives à une racine inconnue «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <source>a key before the &quot;All keys relative to&quot; line</source>
        <translation>une clé avant la ligne «&#xa0;All keys relative to&#xa0;»</translation>
    </message>
    <message>
        <source>the key path has an empty name</source>
        <translation>le chemin de la clé contient un nom vide</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a list of hex bytes</source>
        <translation>«&#xa0;%1&#xa0;» n’est pas une liste d’octets hexadécimaux</translation>
    </message>
    <message>
        <source>a value before any key</source>
        <translation>une valeur avant toute clé</translation>
    </message>
    <message>
        <source>the value goes on past the end of the file</source>
        <translation>la valeur se poursuit au-delà de la fin du fichier</translation>
    </message>
    <message>
        <source>&quot;=&quot; expected after the value name</source>
        <translation>«&#xa0;=&#xa0;» attendu après le nom de la valeur</translation>
    </message>
    <message>
        <source>a str(n) type needs hex digits and a quoted text</source>
        <translation>un type str(n) demande des chiffres hexadécimaux et un texte entre guillemets</translation>
    </message>
    <message>
        <source>unexpected characters after the text</source>
        <translation>caractères inattendus après le texte</translation>
    </message>
    <message>
        <source>a dword needs 1 to 8 hex digits</source>
        <translation>un dword demande de 1 à 8 chiffres hexadécimaux</translation>
    </message>
    <message>
        <source>a hex(n) type needs 1 to 8 hex digits</source>
        <translation>un type hex(n) demande de 1 à 8 chiffres hexadécimaux</translation>
    </message>
    <message>
        <source>the text is not valid UTF-16</source>
        <translation>le texte n’est pas de l’UTF-16 valide</translation>
    </message>
    <message>
        <source>unknown kind of value</source>
        <translation>type de valeur inconnu</translation>
    </message>
    <message>
        <source>the key line ends in a backslash</source>
        <translation>la ligne de clé finit par une barre oblique inverse</translation>
    </message>
    <message>
        <source>the key line has \x without hex digits</source>
        <translation>la ligne de clé contient \x sans chiffres hexadécimaux</translation>
    </message>
    <message>
        <source>the key line has no closing &quot;]&quot;</source>
        <translation>il manque à la ligne de clé son «&#xa0;]&#xa0;» fermant</translation>
    </message>
    <message>
        <source>the value name ends in a backslash</source>
        <translation>le nom de la valeur finit par une barre oblique inverse</translation>
    </message>
    <message>
        <source>the value name has \x without hex digits</source>
        <translation>le nom de la valeur contient \x sans chiffres hexadécimaux</translation>
    </message>
    <message>
        <source>the value name has no closing quote</source>
        <translation>il manque au nom de la valeur son guillemet fermant</translation>
    </message>
    <message>
        <source>the text ends in a backslash</source>
        <translation>le texte finit par une barre oblique inverse</translation>
    </message>
    <message>
        <source>the text has \x without hex digits</source>
        <translation>le texte contient \x sans chiffres hexadécimaux</translation>
    </message>
    <message>
        <source>the text has no closing quote</source>
        <translation>il manque au texte son guillemet fermant</translation>
    </message>
    <message>
        <source>the key lies more than %1 levels deep</source>
        <translation>la clé se trouve à plus de %1 niveaux de profondeur</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>The lists were handed to the running Plenwick; its window says what it imported.
</source>
        <translation>Les listes ont été transmises au Plenwick en cours ; sa fenêtre indique ce qu’il a importé.
</translation>
    </message>
    <message>
        <source>plenwick: the running Plenwick did not take the import: %1
</source>
        <translation>plenwick : le Plenwick en cours n’a pas accepté l’import : %1
</translation>
    </message>
    <message>
        <source>Plenwick: cannot tell whether another copy runs: %1
</source>
        <translation>Plenwick : impossible de savoir si un autre exemplaire tourne : %1
</translation>
    </message>
    <message>
        <source>Plenwick is already running, but: %1
</source>
        <translation>Plenwick tourne déjà, mais : %1
</translation>
    </message>
</context>
</TS>
