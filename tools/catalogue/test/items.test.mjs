// lib/items.mjs: the items of the data files.

import test from "node:test";
import assert from "node:assert/strict";

import { integerItem, textItem, record } from "../lib/items.mjs";

test("items are written in the data files' form", () => {
  assert.equal(record([integerItem(4), textItem("4"), textItem("San Francisco (Golden Gate)"), integerItem(-0)]),
    '4,"4","San Francisco (Golden Gate)",0\r\n');
  assert.throws(() => integerItem(40000));
  assert.throws(() => textItem('a "quoted" name'));
});
