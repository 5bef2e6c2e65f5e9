-- Receipt database: version 22000 becomes 22001. The standard categories become ordinary categories.
BEGIN TRANSACTION;
REPLACE INTO `BmDoc_Kategorie` (uuid, name, docType) SELECT uuid, name, docType FROM `BmDoc_Label` WHERE docType = 8;
UPDATE `BmDoc_Kategorie` SET docType = 1;
DELETE FROM `BmDoc_Label` WHERE uuid IN ('{03ad783a-bc34-46c8-a568-730b90025944}', '{a2d6e055-ad74-4591-b093-f18fa6bd2f96}', '{dbf88bbe-62e9-49e8-a272-b532e7f44e35}', '{05dca0da-f662-4fc2-a3a4-fb0aa2d25213}', '{9af78e2b-532f-40ca-a4b8-f6f7025682d2}', '{34d8932c-b7d1-4d77-8347-c6fc1699d33f}', '{82653963-616d-4a85-96c6-394cd83f17c3}', '{49735cb1-1fe1-4d26-b6b7-7bc2f16540c5}', '{340dcd0b-8beb-41b7-aba6-7cf99c1f29c4}', '{0031a3c3-0481-47b4-9fac-03746963ec0f}', '{1333d0fa-ccc4-4c4c-bbd0-c64864ddf0d3}');
INSERT OR REPLACE INTO `Property` (propertyKey, propertyValue) VALUES ('databaseVersion', '22001');
COMMIT;