-- The delivered database. The seed tool runs this script on an empty file and then
-- stores the hashed first password and the enciphered window title in the settings row.
PRAGMA foreign_keys = OFF;
BEGIN;

CREATE TABLE jy_sys (
  s_id INTEGER PRIMARY KEY,
  s_pwd TEXT, s_wt1 TEXT, s_wt2 TEXT, s_wt3 TEXT, s_da1 TEXT, s_da2 TEXT, s_da3 TEXT,
  s_setjson TEXT, s_mobck TEXT, s_mobrk TEXT,
  s_isbackup INTEGER, s_bakurl TEXT,
  s_t TEXT, s_wtx BLOB,
  s_jzb TEXT, s_mobsr TEXT, s_mobzc TEXT
);

CREATE TABLE jy_spbase (
  s_id INTEGER PRIMARY KEY,
  s_spname TEXT,
  s_txt1 TEXT, s_txt2 TEXT, s_txt3 TEXT, s_txt4 TEXT, s_txt5 TEXT, s_txt6 TEXT,
  s_txt7 TEXT, s_txt8 TEXT, s_txt9 TEXT, s_txt10 TEXT, s_txt11 TEXT, s_txt12 TEXT,
  s_rkprice TEXT, s_cbprice TEXT, s_ckprice TEXT
);

CREATE TABLE jy_company (
  f_id INTEGER PRIMARY KEY,
  f_type TEXT, f_com TEXT,
  f_txt1 TEXT, f_txt2 TEXT, f_txt3 TEXT, f_txt4 TEXT, f_txt5 TEXT, f_txt6 TEXT,
  f_txt7 TEXT, f_txt8 TEXT, f_txt9 TEXT, f_txt10 TEXT, f_txt11 TEXT
);

CREATE TABLE jy_kuf (
  f_id INTEGER PRIMARY KEY,
  f_no TEXT, f_number TEXT, f_type TEXT, f_com TEXT, f_date TEXT, f_money TEXT,
  f_txt1 TEXT, f_txt2 TEXT, f_txt3 TEXT, f_txt4 TEXT, f_txt5 TEXT, f_txt6 TEXT,
  f_txt7 TEXT, f_txt8 TEXT, f_txt9 TEXT, f_txt10 TEXT, f_txt11 TEXT, f_txt12 TEXT
);

CREATE TABLE jy_kus (
  s_id INTEGER PRIMARY KEY,
  s_fno TEXT, s_ftype TEXT,
  s_spname TEXT, s_number TEXT, s_price TEXT, s_money TEXT, s_cbprice TEXT,
  s_txt1 TEXT, s_txt2 TEXT, s_txt3 TEXT, s_txt4 TEXT, s_txt5 TEXT, s_txt6 TEXT,
  s_txt7 TEXT, s_txt8 TEXT, s_txt9 TEXT, s_txt10 TEXT, s_txt11 TEXT, s_txt12 TEXT
);

CREATE TABLE jy_jzb (
  f_id INTEGER PRIMARY KEY,
  f_zhangtao TEXT, f_s2z TEXT, f_date TEXT, f_com TEXT, f_no TEXT, f_money TEXT,
  f_txt1 TEXT, f_txt2 TEXT, f_txt3 TEXT, f_txt4 TEXT, f_txt5 TEXT, f_txt6 TEXT,
  f_txt7 TEXT, f_txt8 TEXT, f_txt9 TEXT, f_txt10 TEXT, f_txt11 TEXT, f_txt12 TEXT,
  f_txt13 TEXT, f_txt14 TEXT, f_txt15 TEXT
);

CREATE TABLE jy_fenlei (
  id INTEGER PRIMARY KEY,
  fname TEXT, ftype TEXT, f_zt TEXT,
  f_mobsr TEXT, f_mobzc TEXT, f_jzbset TEXT,
  f_jzbdef INTEGER DEFAULT 0
);

CREATE TABLE order_number_rules (
  id INTEGER PRIMARY KEY,
  module_code TEXT, module_name TEXT, prefix TEXT, date_format TEXT,
  sequence_length INTEGER, sequence_type INTEGER, current_sequence INTEGER,
  last_generate_date TEXT, is_enabled INTEGER
);

-- A plain inner join without ORDER BY, so SQLite can flatten it into the outer query
-- and use the indexes below.
CREATE VIEW v_kuall AS
  SELECT s.s_id, s.s_fno, s.s_ftype, s.s_spname, s.s_number, s.s_price, s.s_money, s.s_cbprice,
         s.s_txt1, s.s_txt2, s.s_txt3, s.s_txt4, s.s_txt5, s.s_txt6,
         s.s_txt7, s.s_txt8, s.s_txt9, s.s_txt10, s.s_txt11, s.s_txt12,
         f.f_id, f.f_no, f.f_number, f.f_type, f.f_com, f.f_date, f.f_money,
         f.f_txt1, f.f_txt2, f.f_txt3, f.f_txt4, f.f_txt5, f.f_txt6,
         f.f_txt7, f.f_txt8, f.f_txt9, f.f_txt10, f.f_txt11, f.f_txt12
  FROM jy_kus s INNER JOIN jy_kuf f ON s.s_fno = f.f_no;

CREATE INDEX ix_kuf_no ON jy_kuf (f_no);
CREATE INDEX ix_kuf_type_date ON jy_kuf (f_type, f_date);
CREATE INDEX ix_kuf_date ON jy_kuf (f_date);
CREATE INDEX ix_kus_fno_id ON jy_kus (s_fno, s_id);
CREATE INDEX ix_company_type ON jy_company (f_type);
CREATE INDEX ix_jzb_zt_date ON jy_jzb (f_zhangtao, f_date);
CREATE INDEX ix_fenlei_type ON jy_fenlei (ftype, f_zt);
CREATE INDEX ix_rules_module ON order_number_rules (module_code);

INSERT INTO jy_sys (s_id, s_pwd, s_wt1, s_wt2, s_wt3, s_da1, s_da2, s_da3,
                    s_setjson, s_mobck, s_mobrk, s_isbackup, s_bakurl,
                    s_t, s_wtx, s_jzb, s_mobsr, s_mobzc)
VALUES (1, '', '', '', '', '', '', '',
        '{"stitles":[{"title":"商品名称","name":"s_spname","visible":true,"width":150,"isheji":false,"oldname":"商品名称","iskucun":true},{"title":"数量","name":"s_number","visible":true,"width":80,"isheji":true,"oldname":"数量","iskucun":false},{"title":"单价","name":"s_price","visible":true,"width":100,"isheji":false,"oldname":"单价","iskucun":false},{"title":"金额","name":"s_money","visible":true,"width":100,"isheji":true,"oldname":"金额","iskucun":false},{"title":"成本单价","name":"s_cbprice","visible":false,"width":100,"isheji":false,"oldname":"成本单价","iskucun":false},{"title":"字段1","name":"s_txt1","visible":false,"width":120,"isheji":false,"oldname":"字段1","iskucun":false},{"title":"字段2","name":"s_txt2","visible":false,"width":120,"isheji":false,"oldname":"字段2","iskucun":false},{"title":"字段3","name":"s_txt3","visible":false,"width":120,"isheji":false,"oldname":"字段3","iskucun":false},{"title":"字段4","name":"s_txt4","visible":false,"width":120,"isheji":false,"oldname":"字段4","iskucun":false},{"title":"字段5","name":"s_txt5","visible":false,"width":120,"isheji":false,"oldname":"字段5","iskucun":false},{"title":"字段6","name":"s_txt6","visible":false,"width":120,"isheji":false,"oldname":"字段6","iskucun":false},{"title":"字段7","name":"s_txt7","visible":false,"width":120,"isheji":false,"oldname":"字段7","iskucun":false},{"title":"字段8","name":"s_txt8","visible":false,"width":120,"isheji":false,"oldname":"字段8","iskucun":false},{"title":"字段9","name":"s_txt9","visible":false,"width":120,"isheji":false,"oldname":"字段9","iskucun":false},{"title":"字段10","name":"s_txt10","visible":false,"width":120,"isheji":false,"oldname":"字段10","iskucun":false},{"title":"字段11","name":"s_txt11","visible":false,"width":120,"isheji":false,"oldname":"字段11","iskucun":false},{"title":"字段12","name":"s_txt12","visible":false,"width":120,"isheji":false,"oldname":"字段12","iskucun":false}],"cktitles":[{"title":"单号","name":"f_number","visible":true,"width":160,"isheji":false,"oldname":"单号"},{"title":"客户名称","name":"f_com","visible":true,"width":200,"isheji":false,"oldname":"客户名称"},{"title":"日期","name":"f_date","visible":true,"width":120,"isheji":false,"oldname":"日期"},{"title":"金额","name":"f_money","visible":true,"width":120,"isheji":true,"oldname":"金额"},{"title":"字段1","name":"f_txt1","visible":false,"width":120,"isheji":false,"oldname":"字段1"},{"title":"字段2","name":"f_txt2","visible":false,"width":120,"isheji":false,"oldname":"字段2"},{"title":"字段3","name":"f_txt3","visible":false,"width":120,"isheji":false,"oldname":"字段3"},{"title":"字段4","name":"f_txt4","visible":false,"width":120,"isheji":false,"oldname":"字段4"},{"title":"字段5","name":"f_txt5","visible":false,"width":120,"isheji":false,"oldname":"字段5"},{"title":"字段6","name":"f_txt6","visible":false,"width":120,"isheji":false,"oldname":"字段6"},{"title":"字段7","name":"f_txt7","visible":false,"width":120,"isheji":false,"oldname":"字段7"},{"title":"字段8","name":"f_txt8","visible":false,"width":120,"isheji":false,"oldname":"字段8"},{"title":"字段9","name":"f_txt9","visible":false,"width":120,"isheji":false,"oldname":"字段9"},{"title":"字段10","name":"f_txt10","visible":false,"width":120,"isheji":false,"oldname":"字段10"},{"title":"字段11","name":"f_txt11","visible":false,"width":120,"isheji":false,"oldname":"字段11"}],"rktitles":[{"title":"单号","name":"f_number","visible":true,"width":160,"isheji":false,"oldname":"单号"},{"title":"供应商","name":"f_com","visible":true,"width":200,"isheji":false,"oldname":"供应商"},{"title":"日期","name":"f_date","visible":true,"width":120,"isheji":false,"oldname":"日期"},{"title":"金额","name":"f_money","visible":true,"width":120,"isheji":true,"oldname":"金额"},{"title":"字段1","name":"f_txt1","visible":false,"width":120,"isheji":false,"oldname":"字段1"},{"title":"字段2","name":"f_txt2","visible":false,"width":120,"isheji":false,"oldname":"字段2"},{"title":"字段3","name":"f_txt3","visible":false,"width":120,"isheji":false,"oldname":"字段3"},{"title":"字段4","name":"f_txt4","visible":false,"width":120,"isheji":false,"oldname":"字段4"},{"title":"字段5","name":"f_txt5","visible":false,"width":120,"isheji":false,"oldname":"字段5"},{"title":"字段6","name":"f_txt6","visible":false,"width":120,"isheji":false,"oldname":"字段6"},{"title":"字段7","name":"f_txt7","visible":false,"width":120,"isheji":false,"oldname":"字段7"},{"title":"字段8","name":"f_txt8","visible":false,"width":120,"isheji":false,"oldname":"字段8"},{"title":"字段9","name":"f_txt9","visible":false,"width":120,"isheji":false,"oldname":"字段9"},{"title":"字段10","name":"f_txt10","visible":false,"width":120,"isheji":false,"oldname":"字段10"},{"title":"字段11","name":"f_txt11","visible":false,"width":120,"isheji":false,"oldname":"字段11"}]}',
        '', '', 0, '',
        '', NULL,
        '{"jzbtitles":[{"title":"名称","name":"f_com","visible":true,"width":200,"isheji":false,"oldname":"名称"},{"title":"单号","name":"f_no","visible":true,"width":160,"isheji":false,"oldname":"单号"},{"title":"日期","name":"f_date","visible":true,"width":120,"isheji":false,"oldname":"日期"},{"title":"金额","name":"f_money","visible":true,"width":120,"isheji":true,"oldname":"金额"},{"title":"字段1","name":"f_txt1","visible":false,"width":120,"isheji":false,"oldname":"字段1"},{"title":"字段2","name":"f_txt2","visible":false,"width":120,"isheji":false,"oldname":"字段2"},{"title":"字段3","name":"f_txt3","visible":false,"width":120,"isheji":false,"oldname":"字段3"},{"title":"字段4","name":"f_txt4","visible":false,"width":120,"isheji":false,"oldname":"字段4"},{"title":"字段5","name":"f_txt5","visible":false,"width":120,"isheji":false,"oldname":"字段5"},{"title":"字段6","name":"f_txt6","visible":false,"width":120,"isheji":false,"oldname":"字段6"},{"title":"字段7","name":"f_txt7","visible":false,"width":120,"isheji":false,"oldname":"字段7"},{"title":"字段8","name":"f_txt8","visible":false,"width":120,"isheji":false,"oldname":"字段8"},{"title":"字段9","name":"f_txt9","visible":false,"width":120,"isheji":false,"oldname":"字段9"},{"title":"字段10","name":"f_txt10","visible":false,"width":120,"isheji":false,"oldname":"字段10"},{"title":"字段11","name":"f_txt11","visible":false,"width":120,"isheji":false,"oldname":"字段11"},{"title":"字段12","name":"f_txt12","visible":false,"width":120,"isheji":false,"oldname":"字段12"},{"title":"字段13","name":"f_txt13","visible":false,"width":120,"isheji":false,"oldname":"字段13"},{"title":"字段14","name":"f_txt14","visible":false,"width":120,"isheji":false,"oldname":"字段14"},{"title":"字段15","name":"f_txt15","visible":false,"width":120,"isheji":false,"oldname":"字段15"}]}', '', '');

COMMIT;
