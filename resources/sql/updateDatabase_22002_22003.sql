-- Receipt database: version 22002 becomes 22003. Receipts get their own date, stored times are marked
-- as UTC, and docDate holds the modification time from now on.
BEGIN TRANSACTION;
ALTER TABLE `BmDoc_Beleg` ADD COLUMN `belegDate` TEXT;
DROP TABLE `BmDoc_Nebenkostenfall`;
DROP TABLE `BmDoc_Erbfall`;
UPDATE `BmDoc_Beleg` SET belegDate = docDate;
UPDATE `BmDoc_Beleg` SET timestampLastSync = timestampLastSync || 'Z';
UPDATE `BmDoc_Beleg` SET timestampCreated = timestampCreated || 'Z';
UPDATE `BmDoc_Beleg` SET docDate = timestampCreated;
UPDATE `BmDoc_Steuerfall` SET timestampLastSync = timestampLastSync || 'Z';
UPDATE `BmDoc_Steuerfall` SET timestampCreated = timestampCreated || 'Z';
UPDATE `BmDoc_Steuerfall` SET docDate = timestampCreated;
UPDATE `BmDoc_Kategorie` SET timestampLastSync = timestampLastSync || 'Z';
UPDATE `BmDoc_Kategorie` SET timestampCreated = timestampCreated || 'Z';
UPDATE `BmDoc_Kategorie` SET docDate = timestampCreated;
UPDATE `BmDoc_Person` SET timestampLastSync = timestampLastSync || 'Z';
UPDATE `BmDoc_Person` SET timestampCreated = timestampCreated || 'Z';
UPDATE `BmDoc_Person` SET docDate = timestampCreated;
UPDATE `BmDoc_Label` SET timestampLastSync = timestampLastSync || 'Z';
UPDATE `BmDoc_Label` SET timestampCreated = timestampCreated || 'Z';
UPDATE `BmDoc_Label` SET docDate = timestampCreated;
UPDATE `BmDoc_Asset` SET timestampLastSync = timestampLastSync || 'Z';
UPDATE `BmDoc_Asset` SET timestampCreated = timestampCreated || 'Z';
UPDATE `BmDoc_Asset` SET docDate = timestampCreated;
INSERT OR REPLACE INTO `Property` (propertyKey, propertyValue) VALUES ('databaseVersion', '22003');
COMMIT;