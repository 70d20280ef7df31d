-- Indexes added after the first databases were made. Run by scripts/create-database, and by the
-- program on a database that lacks any of them; one statement per ";", each CREATE INDEX named.

-- Finding a patient by the start of the name while the user types.
CREATE INDEX ix_patient_name ON t_patient (FName);

COMMIT;
