-- Receipt database: clean-up after the last upgrade step of schema version 22003.
BEGIN TRANSACTION;
COMMIT;