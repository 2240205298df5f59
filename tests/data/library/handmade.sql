-- A collection file written by hand with the sqlite3 shell, not by our
-- writer: `sqlite3 handmade.mpn < handmade.sql`.
CREATE TABLE Category (ID INTEGER PRIMARY KEY, Parent INTEGER, Name VARCHAR(50));
CREATE TABLE Item (ID INTEGER PRIMARY KEY, CategoryID INTEGER, Type VARCHAR(50), Header TEXT, Detail TEXT, Name VARCHAR(50), Desc VARCHAR(500), DateCreated VARCHAR(50), DateChanged VARCHAR(50));
CREATE TABLE Tag (ID INTEGER PRIMARY KEY, Name VARCHAR(32), Value VARCHAR(500));
INSERT INTO Category (ID, Name, Parent) VALUES ('0', 'My Favorites', '0');
INSERT INTO Category (ID, Name, Parent) VALUES ('1', 'Leaves', '0');
INSERT INTO Category (ID, Name, Parent) VALUES ('2', 'Oak', '1');
INSERT INTO Category (ID, Name, Parent) VALUES ('3', 'Borders', '0');
-- A kind the library lists but never reads back.
INSERT INTO Item VALUES (1, 1, 'Revolve', 'aywjJ', '', 'Vase', 'turned', '2021-05-06T07:08:09', '2021-05-07T00:00:00');
-- Unreadable headers: the items still come back, with the row's fields.
INSERT INTO Item VALUES (2, 2, 'Contour', 'baaaa', '', 'Leaf', '', '2021-05-06T07:08:09', '');
INSERT INTO Item VALUES (3, 2, 'Texture', '', 'not a coding', 'Bark', NULL, '', NULL);
INSERT INTO Item VALUES (4, 3, 'Pattern', 'a))))', '', 'Leaf', 'rope', NULL, NULL);
INSERT INTO Tag VALUES (1, 'Publisher', 'first');
INSERT INTO Tag VALUES (2, 'Other', 'x');
INSERT INTO Tag VALUES (3, 'Publisher', 'second');
