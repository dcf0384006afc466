<div class="question">2. Как называется зависимость мощности излучения лазерного диода от тока накачки?</div>
<div class="answers">
<label><input type="radio" name="q2" value="a"> вольт-амперная характеристика</label><br>
<label><input type="radio" name="q2" value="b"> спектральная характеристика</label><br>
<label><input type="radio" name="q2" value="c"> ватт-амперная характеристика</label>
</div>
<!--END-->
q2=c
