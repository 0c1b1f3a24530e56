<?php
// A sabre/dav CalDAV server for the sync tests, run by PHP's built-in web
// server as the router script:
//
//     SABRE_DATA=FOLDER SABRE_USER=USER SABRE_PASSWORD=PASSWORD \
//         php -S 127.0.0.1:PORT sabredav.php
//
// Its SQLite database lives in FOLDER and is made on the first request; the
// one user logs in with HTTP digest authentication, as on a stock sabre/dav.

$data = getenv('SABRE_DATA');
$user = getenv('SABRE_USER');
$password = getenv('SABRE_PASSWORD');
$realm = 'SabreDAV';

function schema(PDO $pdo, $user, $password, $realm) {
    $pdo->exec('CREATE TABLE calendarobjects (id integer primary key asc, calendardata blob, uri text,
                    calendarid integer, lastmodified integer, etag text, size integer,
                    componenttype text, firstoccurence integer, lastoccurence integer)');
    $pdo->exec('CREATE TABLE calendars (id integer primary key asc, principaluri text, displayname text,
                    uri text, ctag integer, description text, calendarorder integer, calendarcolor text,
                    timezone text, components text, transparent bool)');
    $pdo->exec('CREATE TABLE principals (id INTEGER PRIMARY KEY ASC, uri TEXT, email TEXT,
                    displayname TEXT, vcardurl TEXT, UNIQUE(uri))');
    $pdo->exec('CREATE TABLE groupmembers (id INTEGER PRIMARY KEY ASC, principal_id INTEGER,
                    member_id INTEGER, UNIQUE(principal_id, member_id))');
    $pdo->exec('CREATE TABLE users (id integer primary key asc, username TEXT, digesta1 TEXT, UNIQUE(username))');
    $principal = $pdo->prepare('INSERT INTO principals (uri, email, displayname) VALUES (?, NULL, ?)');
    $principal->execute(array("principals/$user", $user));
    $principal->execute(array("principals/$user/calendar-proxy-read", null));
    $principal->execute(array("principals/$user/calendar-proxy-write", null));
    $pdo->prepare('INSERT INTO users (username, digesta1) VALUES (?, ?)')
        ->execute(array($user, md5("$user:$realm:$password")));
}

$file = "$data/sabredav.sqlite";
$fresh = !file_exists($file);
$pdo = new PDO("sqlite:$file");
$pdo->setAttribute(PDO::ATTR_ERRMODE, PDO::ERRMODE_EXCEPTION);
$pdo->exec('PRAGMA busy_timeout = 10000');
// Throwaway data: nothing is flushed to the disk.
$pdo->exec('PRAGMA journal_mode = WAL');
$pdo->exec('PRAGMA synchronous = OFF');
if ($fresh)
    schema($pdo, $user, $password, $realm);

require_once 'Sabre/autoload.php';

$principals = new \Sabre\DAVACL\PrincipalBackend\PDO($pdo);
$calendars = new \Sabre\CalDAV\Backend\PDO($pdo);
$server = new \Sabre\DAV\Server(array(
    new \Sabre\CalDAV\Principal\Collection($principals),
    new \Sabre\CalDAV\CalendarRootNode($principals, $calendars),
));
$server->setBaseUri('/');
$server->addPlugin(new \Sabre\DAV\Auth\Plugin(new \Sabre\DAV\Auth\Backend\PDO($pdo), $realm));
$server->addPlugin(new \Sabre\DAVACL\Plugin());
$server->addPlugin(new \Sabre\CalDAV\Plugin());
$server->exec();
