-- Receipt database: versions 0 to 320 become version 321 (link rows learn the receipt uuid).
BEGIN TRANSACTION;
ALTER TABLE settings ADD COLUMN db_version INTEGER;
ALTER TABLE linkTable_kategorie ADD COLUMN beleg_uiid TEXT;
ALTER TABLE linkTable_personen ADD COLUMN beleg_uiid TEXT;
UPDATE linkTable_kategorie SET beleg_uiid = (SELECT beleg.uiid FROM beleg WHERE beleg.id = linkTable_kategorie.beleg_id) WHERE beleg_uiid IS NULL;
UPDATE linkTable_personen SET beleg_uiid = (SELECT beleg.uiid FROM beleg WHERE beleg.id = linkTable_personen.beleg_id) WHERE beleg_uiid IS NULL;
COMMIT;
BEGIN TRANSACTION;
UPDATE settings SET db_version = 321 WHERE id = 1;
COMMIT;