-- Table layouts that our positional decoders expect, where no real iOS layout matches them
-- column for column. The generator's "classic" era uses these together with the real
-- iOS 6 / iOS 9 layouts of sms.db (38 and 51 columns), AddressBook (iOS 9 full-text layout,
-- 25 columns), call_history.db (iOS 6, 13 columns) and the WhatsApp tables other than ZWAMEDIAITEM.

-- Call history, 17 columns: ZORIGINATED 8 (0 = incoming), ZDATE 10 (seconds since 2001, REAL),
-- ZDURATION 11, ZADDRESS 12 as text. Real iOS 9 moved ZADDRESS to the end as a BLOB (see callhistory.sql).
CREATE TABLE ZCALLRECORD (
    Z_PK INTEGER PRIMARY KEY,          -- 0
    Z_ENT INTEGER,                     -- 1
    Z_OPT INTEGER,                     -- 2
    ZANSWERED INTEGER,                 -- 3
    ZCALLTYPE INTEGER,                 -- 4
    ZDISCONNECTED_CAUSE INTEGER,       -- 5
    ZFACE_TIME_DATA INTEGER,           -- 6
    ZNUMBER_AVAILABILITY INTEGER,      -- 7
    ZORIGINATED INTEGER,               -- 8
    ZREAD INTEGER,                     -- 9
    ZDATE TIMESTAMP,                   -- 10
    ZDURATION FLOAT,                   -- 11
    ZADDRESS VARCHAR,                  -- 12
    ZDEVICE_ID VARCHAR,                -- 13
    ZISO_COUNTRY_CODE VARCHAR,         -- 14
    ZNAME VARCHAR,                     -- 15
    ZUNIQUE_ID VARCHAR                 -- 16
);

-- Legacy notes, 19 columns: the note key at 11 (ZNOTEBODY.ZOWNER holds the same value),
-- the date at 13 as integer seconds since 1970, the title at 14.
CREATE TABLE ZNOTE (
    Z_PK INTEGER PRIMARY KEY,          -- 0
    Z_ENT INTEGER,                     -- 1
    Z_OPT INTEGER,                     -- 2
    ZCONTAINSCJK INTEGER,              -- 3
    ZCONTENTTYPE INTEGER,              -- 4
    ZDELETEDFLAG INTEGER,              -- 5
    ZEXTERNALFLAGS INTEGER,            -- 6
    ZEXTERNALSERVERINTID INTEGER,      -- 7
    ZISBOOKKEEPINGENTRY INTEGER,       -- 8
    ZSTORE INTEGER,                    -- 9
    ZBODY INTEGER,                     -- 10
    ZINTEGERID INTEGER,                -- 11  note key
    ZCREATIONDATE INTEGER,             -- 12
    ZMODIFICATIONDATE INTEGER,         -- 13  seconds since 1970
    ZTITLE VARCHAR,                    -- 14
    ZAUTHOR VARCHAR,                   -- 15
    ZGUID VARCHAR,                     -- 16
    ZSERVERID VARCHAR,                 -- 17
    ZSUMMARY VARCHAR                   -- 18
);
CREATE TABLE ZNOTEBODY (
    Z_PK INTEGER PRIMARY KEY,          -- 0
    Z_ENT INTEGER,                     -- 1
    Z_OPT INTEGER,                     -- 2
    ZOWNER INTEGER,                    -- 3  = ZNOTE.ZINTEGERID
    ZCONTENT VARCHAR,                  -- 4  HTML body
    ZEXTERNALCONTENTREF VARCHAR,       -- 5
    ZEXTERNALREPRESENTATION BLOB       -- 6
);

-- WhatsApp media items, 24 columns, the media path at 18.
CREATE TABLE ZWAMEDIAITEM (
    Z_PK INTEGER PRIMARY KEY,          -- 0
    Z_ENT INTEGER,                     -- 1
    Z_OPT INTEGER,                     -- 2
    ZCLOUDSTATUS INTEGER,              -- 3
    ZFILESIZE INTEGER,                 -- 4
    ZMEDIAORIGIN INTEGER,              -- 5
    ZMOVIEDURATION INTEGER,            -- 6
    ZMESSAGE INTEGER,                  -- 7
    ZASPECTRATIO FLOAT,                -- 8
    ZHACCURACY FLOAT,                  -- 9
    ZLATITUDE FLOAT,                   -- 10
    ZLONGITUDE FLOAT,                  -- 11
    ZMEDIAURLDATE TIMESTAMP,           -- 12
    ZAUTHORNAME VARCHAR,               -- 13
    ZCOLLECTIONNAME VARCHAR,           -- 14
    ZTITLE VARCHAR,                    -- 15
    ZMEDIAURL VARCHAR,                 -- 16
    ZTHUMBNAILLOCALPATH VARCHAR,       -- 17
    ZMEDIALOCALPATH VARCHAR,           -- 18
    ZVCARDNAME VARCHAR,                -- 19
    ZVCARDSTRING VARCHAR,              -- 20
    ZXMPPTHUMBPATH VARCHAR,            -- 21
    ZMEDIAKEY BLOB,                    -- 22
    ZMETADATA BLOB                     -- 23
);
