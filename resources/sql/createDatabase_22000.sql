-- Receipt database: the tables of schema version 22000, made next to the tables of older versions.
BEGIN TRANSACTION;
CREATE TABLE IF NOT EXISTS `BmDoc_Beleg` (
	`id`	INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE,
	`uuid`	TEXT UNIQUE,
	`name`	TEXT,
	`docType`	INTEGER,
	`deleteState`	INTEGER,
	`docDate`	TEXT,
	`timestampCreated`	TEXT,
	`unread`	INTEGER,
	`sync`	INTEGER,
	`needUpSync`	INTEGER,
	`needDownSync`	INTEGER,
	`timestampLastSync`	TEXT,
	`number`	TEXT,
	`amount`	DOUBLE,
	`netto`	INTEGER,
	`vat`	DOUBLE,
	`comment`	TEXT
);
CREATE TABLE IF NOT EXISTS `BmDoc_Steuerfall` (
	`id`	INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE,
	`uuid`	TEXT UNIQUE,
	`name`	TEXT,
	`docType`	INTEGER,
	`deleteState`	INTEGER,
	`docDate`	TEXT,
	`timestampCreated`	TEXT,
	`unread`	INTEGER,
	`sync`	INTEGER,
	`needUpSync`	INTEGER,
	`needDownSync`	INTEGER,
	`timestampLastSync`	TEXT,
	`steuerart`	TEXT,
	`steuerjahr`	TEXT,
	`filePath`	TEXT
);
CREATE TABLE IF NOT EXISTS `BmDoc_Nebenkostenfall` (
	`id`	INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE,
	`uuid`	TEXT UNIQUE,
	`name`	TEXT,
	`docType`	INTEGER,
	`deleteState`	INTEGER,
	`docDate`	TEXT,
	`timestampCreated`	TEXT,
	`unread`	INTEGER,
	`sync`	INTEGER,
	`needUpSync`	INTEGER,
	`needDownSync`	INTEGER,
	`timestampLastSync`	TEXT,
	`vermieter`	TEXT,
	`zeitraum`	TEXT,
	`filePath`	TEXT
);
CREATE TABLE IF NOT EXISTS `BmDoc_Erbfall` (
	`id`	INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE,
	`uuid`	TEXT UNIQUE,
	`name`	TEXT,
	`docType`	INTEGER,
	`deleteState`	INTEGER,
	`docDate`	TEXT,
	`timestampCreated`	TEXT,
	`unread`	INTEGER,
	`sync`	INTEGER,
	`needUpSync`	INTEGER,
	`needDownSync`	INTEGER,
	`timestampLastSync`	TEXT,
	`erblasser`	TEXT,
	`filePath`	TEXT
);
CREATE TABLE IF NOT EXISTS `BmDoc_Kategorie` (
	`id`	INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE,
	`uuid`	TEXT UNIQUE,
	`name`	TEXT,
	`docType`	INTEGER,
	`deleteState`	INTEGER,
	`docDate`	TEXT,
	`timestampCreated`	TEXT,
	`unread`	INTEGER,
	`sync`	INTEGER,
	`needUpSync`	INTEGER,
	`needDownSync`	INTEGER,
	`timestampLastSync`	TEXT
);
CREATE TABLE IF NOT EXISTS `BmDoc_Person` (
	`id`	INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE,
	`uuid`	TEXT UNIQUE,
	`name`	TEXT,
	`docType`	INTEGER,
	`deleteState`	INTEGER,
	`docDate`	TEXT,
	`timestampCreated`	TEXT,
	`unread`	INTEGER,
	`sync`	INTEGER,
	`needUpSync`	INTEGER,
	`needDownSync`	INTEGER,
	`timestampLastSync`	TEXT
);
CREATE TABLE IF NOT EXISTS `BmDoc_Label` (
	`id`	INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE,
	`uuid`	TEXT UNIQUE,
	`name`	TEXT,
	`docType`	INTEGER,
	`deleteState`	INTEGER,
	`docDate`	TEXT,
	`timestampCreated`	TEXT,
	`unread`	INTEGER,
	`sync`	INTEGER,
	`needUpSync`	INTEGER,
	`needDownSync`	INTEGER,
	`timestampLastSync`	TEXT
);
CREATE TABLE IF NOT EXISTS `BmDoc_LinkTable` (
	`id`	INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE,
	`sourceUuid`	TEXT,
	`targetUuid`	TEXT
);
CREATE TABLE IF NOT EXISTS `BmDoc_InfoLinkTable` (
	`id`	INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE,
	`sourceUuid`	TEXT,
	`targetUuid`	TEXT,
	`info`	TEXT,
	`displayInfo`	TEXT
);
CREATE TABLE IF NOT EXISTS `BmDoc_Asset` (
	`id`	INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE,
	`uuid`	TEXT UNIQUE,
	`name`	TEXT,
	`docType`	INTEGER,
	`deleteState`	INTEGER,
	`docDate`	TEXT,
	`timestampCreated`	TEXT,
	`unread`	INTEGER,
	`sync`	INTEGER,
	`needUpSync`	INTEGER,
	`needDownSync`	INTEGER,
	`timestampLastSync`	TEXT,
	`targetDocType`	INTEGER,
	`ocrState`	INTEGER,
	`internalPath`	TEXT
);
CREATE TABLE IF NOT EXISTS `Property` (
	`propertyKey`	TEXT UNIQUE,
	`propertyValue`	TEXT
);
COMMIT;
BEGIN TRANSACTION;
INSERT OR REPLACE INTO `BmDoc_Label` (uuid, name, docType, deleteState) VALUES ('{03ad783a-bc34-46c8-a568-730b90025944}', 'Handwerkerleistungen', 8, 0);
INSERT OR REPLACE INTO `BmDoc_Label` (uuid, name, docType, deleteState) VALUES ('{a2d6e055-ad74-4591-b093-f18fa6bd2f96}', 'Versicherung', 8, 0);
INSERT OR REPLACE INTO `BmDoc_Label` (uuid, name, docType, deleteState) VALUES ('{dbf88bbe-62e9-49e8-a272-b532e7f44e35}', 'Fachliteratur', 8, 0);
INSERT OR REPLACE INTO `BmDoc_Label` (uuid, name, docType, deleteState) VALUES ('{05dca0da-f662-4fc2-a3a4-fb0aa2d25213}', 'Bewerbung', 8, 0);
INSERT OR REPLACE INTO `BmDoc_Label` (uuid, name, docType, deleteState) VALUES ('{9af78e2b-532f-40ca-a4b8-f6f7025682d2}', 'Fortbildung', 8, 0);
INSERT OR REPLACE INTO `BmDoc_Label` (uuid, name, docType, deleteState) VALUES ('{34d8932c-b7d1-4d77-8347-c6fc1699d33f}', 'Reisekosten', 8, 0);
INSERT OR REPLACE INTO `BmDoc_Label` (uuid, name, docType, deleteState) VALUES ('{82653963-616d-4a85-96c6-394cd83f17c3}', 'Haushalt', 8, 0);
INSERT OR REPLACE INTO `BmDoc_Label` (uuid, name, docType, deleteState) VALUES ('{49735cb1-1fe1-4d26-b6b7-7bc2f16540c5}', 'Telefon', 8, 0);
INSERT OR REPLACE INTO `BmDoc_Label` (uuid, name, docType, deleteState) VALUES ('{340dcd0b-8beb-41b7-aba6-7cf99c1f29c4}', 'Rente', 8, 0);
INSERT OR REPLACE INTO `BmDoc_Label` (uuid, name, docType, deleteState) VALUES ('{0031a3c3-0481-47b4-9fac-03746963ec0f}', 'Kapitalerträge', 8, 0);
INSERT OR REPLACE INTO `BmDoc_Label` (uuid, name, docType, deleteState) VALUES ('{1333d0fa-ccc4-4c4c-bbd0-c64864ddf0d3}', 'Arbeitsmittel', 8, 0);
INSERT OR REPLACE INTO `Property` (propertyKey, propertyValue) VALUES ('databaseVersion', '22000');
COMMIT;