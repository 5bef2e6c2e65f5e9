-- Receipt database: version 22001 becomes 22002. Files learn their transfer state.
BEGIN TRANSACTION;
ALTER TABLE `BmDoc_Asset` ADD COLUMN `fileSyncState` INT DEFAULT (9);
UPDATE `BmDoc_Asset` SET fileSyncState = 2 WHERE needUpSync = 1;
INSERT OR REPLACE INTO `Property` (propertyKey, propertyValue) VALUES ('databaseVersion', '22002');
COMMIT;