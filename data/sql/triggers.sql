-- Change notices for the other workstations: every committed change of pictures, patients,
-- dictionaries or users posts an event that the program listens to. Pictures post per patient
-- (a row moved to another patient posts for both), so that a window is woken only for its own.
-- Run by scripts/create-database, and by the program on a database made without them; it
-- splits the text at the terminator below, so keep one statement per "^".
SET TERM ^ ;

CREATE OR ALTER TRIGGER qb_tooth_notice FOR t_tooth
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  IF (NOT DELETING) THEN
    POST_EVENT 'qb_pictures_' || COALESCE(NEW.FPatientID, -1);
  IF (DELETING OR (UPDATING AND NEW.FPatientID IS DISTINCT FROM OLD.FPatientID)) THEN
    POST_EVENT 'qb_pictures_' || COALESCE(OLD.FPatientID, -1);
END^

CREATE OR ALTER TRIGGER qb_patient_notice FOR t_patient
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  POST_EVENT 'qb_patients';
END^

CREATE OR ALTER TRIGGER qb_submessage_notice FOR t_subMessage
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  POST_EVENT 'qb_dictionaries';
END^

CREATE OR ALTER TRIGGER qb_user_notice FOR t_user
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  POST_EVENT 'qb_users';
END^

SET TERM ; ^
COMMIT;
